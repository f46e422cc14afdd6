// The Media tab: tags of audio and video files under their everyday names (Title, Artist, ...),
// the same for every format, with the cover art above them and every tag the files hold in an
// advanced view.
//
// The native side names a tag by the way its format stores it. An ".mp3" file has one member per
// ID3v2 frame: "TIT2", a repeated one "TIT2#2", and frames that repeat by nature with what tells
// them apart ("TXXX:<description>", "COMM:<language>:<description>"). Every other file has its
// property-map keys (TITLE, ARTIST, ...). So a field here is a key of its own ("title"), and each
// file's member for it is looked up in what that file showed, or else made from the file's route,
// which the native side takes from the last four characters of the name. A write names exactly the
// members it changes; a file other than ".mp3" is sent everything it showed besides, since MP4 and
// ASF files drop the keys a request lacks, and a value sent back as it was changes nothing.
(function (V) {
  'use strict';

  var element = V.element;
  var keysOf = V.keysOf;
  var fieldId = V.fieldId;

  // key, label, the ID3v2 member (a frame identifier, or a pattern with what a new one is named),
  // the property-map key, and whether it is rare (shown under "More" when a file holds it).
  var FIELDS = [
    ['title', 'Title', 'TIT2', 'TITLE'],
    ['artist', 'Artist', 'TPE1', 'ARTIST'],
    ['album', 'Album', 'TALB', 'ALBUM'],
    ['albumartist', 'Album artist', 'TPE2', 'ALBUMARTIST'],
    ['track', 'Track', 'TRCK', 'TRACKNUMBER'],
    ['disc', 'Disc', 'TPOS', 'DISCNUMBER'],
    ['year', 'Year', 'TDRC', 'DATE'],
    ['genre', 'Genre', 'TCON', 'GENRE'],
    ['composer', 'Composer', 'TCOM', 'COMPOSER'],
    ['comment', 'Comment', 'COMM:eng:', 'COMMENT'],
    ['bpm', 'BPM', 'TBPM', 'BPM', true],
    ['compilation', 'Compilation', 'TCMP', 'COMPILATION', true],
    ['lyrics', 'Lyrics', 'USLT:eng:', 'LYRICS', true],
    ['titlesort', 'Title for sorting', 'TSOT', 'TITLESORT', true],
    ['artistsort', 'Artist for sorting', 'TSOP', 'ARTISTSORT', true],
    ['albumsort', 'Album for sorting', 'TSOA', 'ALBUMSORT', true],
    ['albumartistsort', 'Album artist for sorting', 'TSO2', 'ALBUMARTISTSORT', true],
    ['composersort', 'Composer for sorting', 'TSOC', 'COMPOSERSORT', true],
    ['trackgain', 'ReplayGain track gain', 'TXXX:REPLAYGAIN_TRACK_GAIN', 'REPLAYGAIN_TRACK_GAIN', true],
    ['trackpeak', 'ReplayGain track peak', 'TXXX:REPLAYGAIN_TRACK_PEAK', 'REPLAYGAIN_TRACK_PEAK', true],
    ['albumgain', 'ReplayGain album gain', 'TXXX:REPLAYGAIN_ALBUM_GAIN', 'REPLAYGAIN_ALBUM_GAIN', true],
    ['albumpeak', 'ReplayGain album peak', 'TXXX:REPLAYGAIN_ALBUM_PEAK', 'REPLAYGAIN_ALBUM_PEAK', true]
  ];

  var byKey = {};    // field key -> { key, label, id3, map, rare }
  var byMember = {}; // an upper-case member name -> field key
  var catalogue = {};
  for (var f = 0; f < FIELDS.length; f++) {
    var row = FIELDS[f];
    var fieldRow = { key: row[0], label: row[1], id3: row[2], map: row[3], rare: !!row[4] };
    byKey[row[0]] = fieldRow;
    var names = [row[2], row[3]];
    for (var n = 0; n < names.length; n++) {
      byMember[names[n].toUpperCase()] = row[0];
      // The native side reports each member as a copy of its entry here, with "data" added.
      catalogue[names[n]] = { name: row[1], type: 'String' };
    }
  }
  // A comment or lyrics without a description, in any language, is the file's own.
  var OWN_TEXT = { COMM: 'comment', USLT: 'lyrics' };

  // Frames that hold data rather than text; never shown as text fields.
  var BINARY_FRAMES = ' APIC PRIV UFID GEOB MCDI SYLT ETCO RVA2 RVAD EQU2 EQUA POPM PCNT AENC ENCR GRID LINK OWNE ' +
    'RBUF SIGN SEEK ASPI MLLT SYTC POSS COMR CHAP CTOC PIC RVA UFI GEO CRM CNT POP BUF EQU ETC MCI MLL SLT STC REV CRA LNK ';

  var MEMBER = 'member:';
  var PICTURE = 'picture';
  var BINARY_MARK = '\u0000binary ';

  var advanced = false; // whether every member is listed

  function isMp3(path) { return /\.mp3$/i.test(path); }
  // MP4 and ASF files take their whole set on a write: a key left out is removed. Every other
  // format changes only the keys sent, and an empty text removes one.
  function isWholeSet(path) { return /(\.mp4|\.m4a|\.m4p|\.m4b|\.3g2|\.mov|\.wma|\.wmv|\.asf)$/i.test(path); }

  function frameOf(name, entry) {
    if (entry && typeof entry.frame === 'string') { return entry.frame; }
    var match = /^([A-Z0-9]{3,4})(?=[:#]|$)/.exec(name);
    return match ? match[1] : '';
  }

  function isBinary(name, entry) {
    if (entry && entry.binary === true) { return true; }
    var frame = frameOf(name, entry);
    return frame !== '' && BINARY_FRAMES.indexOf(' ' + frame + ' ') >= 0;
  }

  // A value as one text: several values joined with "; ", as a write splits them again.
  function textOf(entry) {
    if (entry && entry.values && entry.values.length !== undefined && entry.values.length > 1) {
      return entry.values.join('; ');
    }
    return entry && entry.data !== undefined && entry.data !== null ? String(entry.data) : '';
  }

  // The field a member shows in, or null: only first frames count ("TIT2#2" is listed as itself).
  function fieldOfMember(name) {
    var upper = name.toUpperCase();
    if (byMember[upper]) { return byMember[upper]; }
    var own = /^(COMM|USLT)(:[^:#]*:)?$/.exec(upper);
    return own ? OWN_TEXT[own[1]] : null;
  }

  // Field key -> the member that holds it in one file's members.
  function fieldMembers(members) {
    var found = {};
    var names = keysOf(members || {});
    for (var i = 0; i < names.length; i++) {
      var key = fieldOfMember(names[i]);
      if (key && !found[key] && !isBinary(names[i], members[names[i]])) { found[key] = names[i]; }
    }
    return found;
  }

  // The member a field's edit writes in one file: the one the file has, else a new one of its route.
  function memberFor(key, members, mp3, found) {
    if (key.indexOf(MEMBER) === 0) { return key.substring(MEMBER.length); }
    var have = (found || fieldMembers(members))[key];
    if (have) { return have; }
    return mp3 ? byKey[key].id3 : byKey[key].map;
  }

  function members(answer) { return answer.media; }

  function read(answer, note) {
    var items = answer.media || {};
    var names = keysOf(items);
    var found = fieldMembers(items);
    for (var i = 0; i < names.length; i++) {
      var entry = items[names[i]];
      var binary = isBinary(names[i], entry);
      note(MEMBER + names[i], binary ? BINARY_MARK + (entry && entry.size !== undefined ? entry.size : '') : textOf(entry), entry);
    }
    var keys = keysOf(found);
    for (var k = 0; k < keys.length; k++) { note(keys[k], textOf(items[found[keys[k]]]), items[found[keys[k]]]); }
  }

  // ---- the page ------------------------------------------------------------------------------

  function mediaFiles(files) {
    var list = [];
    for (var i = 0; i < files.length; i++) {
      var props = files[i].props;
      if (!props || props.failed) { continue; }
      var type = files[i].type ? files[i].type.toLowerCase() : '';
      if (KINDS.indexOf(type) >= 0 || keysOf(props.media || {}).length > 0) { list.push(files[i]); }
    }
    return list;
  }

  // The identifiers a field stands for in the selection, for its tooltip.
  function identifiers(key, files) {
    var seen = {};
    var list = [];
    for (var i = 0; i < files.length; i++) {
      var name = memberFor(key, files[i].props.media || {}, isMp3(files[i].path));
      if (!seen[name]) {
        seen[name] = true;
        list.push(name);
      }
    }
    return list.join(', ');
  }

  var counter = 0;

  function addField(page, key, label, title, slot, binary) {
    var id = fieldId('media', key);
    var field = element('div', 'field');
    var caption = element('label', '', label);
    caption.title = title;
    field.appendChild(caption);
    if (binary) {
      // Binary data is only described, never edited as text.
      var size = slot && !slot.mixed ? slot.value.substring(BINARY_MARK.length) : '';
      var text = slot && slot.mixed ? '(different values)' : 'binary data' + (size !== '' ? ', ' + size + ' bytes' : '');
      var box = element('span', 'binary-value', text);
      box.id = 'prop-media-' + (counter++);
      caption.htmlFor = box.id;
      field.appendChild(box);
      page.appendChild(field);
      return;
    }
    var input = element('input', 'prop');
    input.id = 'prop-media-' + (counter++);
    input.setAttribute('data-field', id);
    input.setAttribute('data-type', 'String');
    input.spellcheck = false;
    if (key === 'genre') { input.setAttribute('list', 'media-genres'); }
    caption.htmlFor = input.id;
    field.appendChild(input);
    page.appendChild(field);
    V.panel.showValue(input, slot);
    V.panel.validateField(input);
  }

  // The standard genres, offered by the Genre field; made once, outside the pages that are redrawn.
  function build() {
    var list = element('datalist');
    list.id = 'media-genres';
    for (var g = 0; g < V.genres.length; g++) {
      var option = element('option');
      option.value = V.genres[g];
      list.appendChild(option);
    }
    document.body.appendChild(list);
  }

  function render(page, group, files) {
    page.textContent = '';
    counter = 0;
    if (!group) { return; }
    var shown = mediaFiles(files);
    if (shown.length === 0) {
      page.appendChild(element('div', 'empty-note', V.panel.emptyText(category, files)));
      return;
    }
    var slots = group.slots;
    var edits = V.panel.edits();
    var hasAny = false;
    for (var s = 0; s < group.order.length; s++) { if (group.order[s].indexOf(MEMBER) === 0) { hasAny = true; } }
    if (!hasAny) { page.appendChild(element('div', 'empty-note', V.panel.emptyText(category, files))); }

    V.picture.render(page, shown, edits[fieldId('media', PICTURE)]);

    var rare = [];
    var missing = [];
    for (var i = 0; i < FIELDS.length; i++) {
      var known = byKey[FIELDS[i][0]];
      var present = !!slots[known.key] || edits[fieldId('media', known.key)] !== undefined;
      if (known.rare && !present) {
        missing.push(known);
      } else if (known.rare) {
        rare.push(known);
      } else {
        addField(page, known.key, known.label, identifiers(known.key, shown), slots[known.key] || null, false);
      }
    }
    if (rare.length > 0 || missing.length > 0) { page.appendChild(element('div', 'group-title', 'More')); }
    for (var r = 0; r < rare.length; r++) {
      addField(page, rare[r].key, rare[r].label, identifiers(rare[r].key, shown), slots[rare[r].key] || null, false);
    }
    if (missing.length > 0) { addAdder(page, missing); }
    renderAdvanced(page, group, edits);
  }

  function addAdder(page, missing) {
    var adder = element('div', 'field');
    var select = element('select', 'add-property');
    select.id = 'add-media';
    select.appendChild(element('option', '', 'Add a tag\u2026'));
    for (var a = 0; a < missing.length; a++) {
      var option = element('option', '', missing[a].label);
      option.value = missing[a].key;
      select.appendChild(option);
    }
    select.setAttribute('data-category', 'media');
    var caption = element('label', '', 'New');
    caption.htmlFor = select.id;
    caption.title = 'Add a tag to the selected files';
    adder.appendChild(caption);
    adder.appendChild(select);
    page.appendChild(adder);
  }

  // Every member the files hold, repeated frames each on its own, by the name the native side gives.
  function renderAdvanced(page, group, edits) {
    var head = element('div', 'group-title');
    var toggle = element('button', 'link-button', advanced ? 'Hide the tags as stored' : 'Show every tag as stored');
    toggle.type = 'button';
    toggle.id = 'media-advanced';
    toggle.setAttribute('aria-expanded', advanced ? 'true' : 'false');
    toggle.onclick = function () {
      advanced = !advanced;
      V.panel.render(V.list.selectedFiles());
      var again = V.$('media-advanced');
      if (again) { again.focus(); }
    };
    head.appendChild(toggle);
    page.appendChild(head);
    if (!advanced) { return; }
    var box = element('div', 'media-members');
    var order = group.order.slice(0);
    var ids = keysOf(edits);
    for (var e = 0; e < ids.length; e++) {
      var edited = V.splitFieldId(ids[e]);
      if (edited.category === 'media' && edited.key.indexOf(MEMBER) === 0 && !group.slots[edited.key]) { order.push(edited.key); }
    }
    for (var i = 0; i < order.length; i++) {
      if (order[i].indexOf(MEMBER) !== 0) { continue; }
      var name = order[i].substring(MEMBER.length);
      var slot = group.slots[order[i]] || null;
      var entry = slot ? slot.entry : null;
      addField(box, order[i], name, describe(name, entry), slot, isBinary(name, entry));
    }
    if (box.childNodes.length === 0) { box.appendChild(element('div', 'empty-note', 'No tags are stored.')); }
    page.appendChild(box);
  }

  // A member's tooltip: its frame and what tells it apart from others of that frame.
  function describe(name, entry) {
    if (!entry) { return name; }
    var parts = [];
    var frame = frameOf(name, entry);
    if (frame) { parts.push('Frame ' + frame); }
    if (entry.description) { parts.push('description "' + entry.description + '"'); }
    if (entry.language) { parts.push('language ' + entry.language); }
    if (entry.owner) { parts.push('owner ' + entry.owner); }
    if (entry.name && entry.name !== name) { parts.push(entry.name); }
    return parts.length ? parts.join(', ') : name;
  }

  // ---- writing -------------------------------------------------------------------------------

  // What removes a member: a frame by name, a key of the other routes by an empty text.
  function removal(file) { return isMp3(file.path) ? { remove: true } : { data: '' }; }

  // `file` is the file the answer was read from: its name decides the route.
  function requests(changed, answer, file) {
    if (answer.failed) {
      return [{ cat: 'media', skipped: 'Its properties could not be read, so they were not changed' }];
    }
    var mp3 = isMp3(file.path);
    var current = answer.media || {};
    var found = fieldMembers(current);
    var items = {};
    var list = [];
    var k;
    if (!mp3) {
      var read = keysOf(current);
      for (k = 0; k < read.length; k++) {
        if (!isBinary(read[k], current[read[k]])) { items[read[k]] = { data: textOf(current[read[k]]) }; }
      }
    }
    var any = false;
    var keys = keysOf(changed);
    for (k = 0; k < keys.length; k++) {
      if (keys[k] === PICTURE) {
        list.push(V.picture.request(file, changed[PICTURE]));
        continue;
      }
      if (keys[k].indexOf(MEMBER) < 0 && !byKey[keys[k]]) { continue; }
      var name = memberFor(keys[k], current, mp3, found);
      if (changed[keys[k]] === '' && isWholeSet(file.path)) {
        // These formats take their whole set: a key left out is removed.
        delete items[name];
      } else {
        items[name] = changed[keys[k]] === '' ? removal(file) : { data: changed[keys[k]] };
      }
      any = true;
    }
    if (any) { list.unshift({ cat: 'media', props: { media: items } }); }
    return list;
  }

  var KINDS = ['mp3', 'mp4', 'm4a', 'm4p', 'm4b', 'm4r', 'm4v', '3g2', '3gp', 'mov', 'wma', 'wmv', 'asf',
    'mp2', 'aac', 'ogg', 'oga', 'opus', 'spx', 'flac', 'mpc', 'wv', 'tta', 'wav', 'aif', 'aiff',
    'aifc', 'ape', 'dsf', 'dff', 'mod', 's3m', 'it', 'xm', 'shn'];

  var category = {
    name: 'media',
    tab: 'Media',
    title: 'media tags',
    // The audio and video files the tag library reads.
    kinds: KINDS,
    kindsText: 'audio and video files',
    catalogue: catalogue,
    members: members,
    item: function (value) { return { data: value }; },
    removal: removal,
    build: build,
    read: read,
    render: render,
    requests: requests
  };
  V.addCategory(category);

  V.media = { fieldOfMember: fieldOfMember, memberFor: memberFor, isBinary: isBinary, textOf: textOf };
}(Varenko));
