// Cover art on the Media tab: the selected files' pictures through "getpicture", a new one from a
// file, a drop or the clipboard, and its removal, saved with "setpicture" by the save runner.
//
// What each file holds is read once per reading of its properties and kept on them as a short
// summary (types, kind, size and a digest of the bytes), so that a large selection can be compared
// without keeping every picture; only the picture shown is kept whole. A new picture is an edit of
// the panel like a typed value, so Save, Revert and Undo treat it as they treat the others.
//
// Where a picture can come from: the file chooser works in the program's window and in a browser.
// A drop on the picture works in a browser; in the program's window files dropped anywhere go to
// the list instead. A picture on the clipboard can be pasted in a browser; the program's window
// (the IE11 engine) gives the page no pictures from the clipboard, so there it says to choose a file.
(function (V) {
  'use strict';

  var element = V.element;
  var setClass = V.setClass;

  var ID = V.fieldId('media', 'picture');
  var FRONT_COVER = 3;
  var TYPES = ['Other', 'File icon', 'Other file icon', 'Front cover', 'Back cover', 'Leaflet page', 'Media',
    'Lead artist', 'Artist', 'Conductor', 'Band', 'Composer', 'Lyricist', 'Recording location',
    'During recording', 'During performance', 'Movie screen capture', 'A bright coloured fish', 'Illustration',
    'Band logo', 'Publisher logo'];

  var shown = null; // { props, data, mime }: the whole picture on the page, of the file it came from

  function typeName(type) { return TYPES[type] || 'Picture type ' + type; }

  function sizeText(size) {
    if (typeof size !== 'number') { return ''; }
    return size < 1024 ? size + ' bytes' : (Math.round(size / 102.4) / 10) + ' KB';
  }

  // A short digest of a picture's text, enough to tell two pictures apart.
  function digest(text) {
    var hash = 5381;
    for (var i = 0; i < text.length; i++) { hash = ((hash * 33) ^ text.charCodeAt(i)) | 0; }
    return text.length + ':' + hash;
  }

  function ask(file, type) {
    var request = { cmd: 'getpicture', filename: file.path };
    if (type !== undefined) { request.type = type; }
    return V.native.callJson(request);
  }

  // One file's pictures: { error } or { pictures, type, mime, size, sign }, sign '' for none.
  function info(file, keepData) {
    var props = file.props;
    if (props.pictureInfo && (!keepData || (shown && shown.props === props))) { return props.pictureInfo; }
    var answer = ask(file);
    var result;
    if (!answer) {
      result = { error: 'The picture could not be read: no answer' };
    } else if (answer.result !== true) {
      result = { error: answer.error || 'The picture could not be read' };
    } else {
      var data = typeof answer.data === 'string' ? answer.data : '';
      result = { pictures: answer.pictures || [], type: answer.type, mime: answer.mime || '', size: answer.size };
      result.sign = data === '' ? '' : answer.type + ' ' + result.mime + ' ' + digest(data);
      if (keepData) { shown = { props: props, data: data, mime: result.mime }; }
    }
    props.pictureInfo = result;
    return result;
  }

  // What the selection holds: { first, same, errors, withPicture }.
  function survey(files) {
    var first = null;
    var same = true;
    var errors = 0;
    var withPicture = 0;
    var sign = null;
    for (var i = 0; i < files.length; i++) {
      var one = info(files[i], i === 0);
      if (one.error) {
        errors++;
        same = false;
        if (!first) { first = one; }
        continue;
      }
      if (one.sign !== '') { withPicture++; }
      if (!first || first.error) { first = one; }
      if (sign === null) { sign = one.sign; } else if (sign !== one.sign) { same = false; }
    }
    return { first: first, same: same, errors: errors, withPicture: withPicture };
  }

  function button(text, title, onclick) {
    var made = element('button', '', text);
    made.type = 'button';
    made.title = title;
    made.onclick = onclick;
    return made;
  }

  // A picture as the page shows it: an image element over the picture's own bytes.
  function image(mime, data) {
    var img = element('img', 'cover-image');
    img.alt = 'Cover art';
    img.src = 'data:' + (mime || 'image/jpeg') + ';base64,' + data;
    return img;
  }

  // Takes a picture file (from the chooser, a drop or the clipboard) as the edit of the selection.
  function take(blob, type) {
    if (!blob) { return; }
    if (!/^image\//.test(blob.type || '')) {
      V.status('That is not a picture: choose a JPEG or PNG image');
      return;
    }
    var reader = new FileReader();
    reader.onload = function () {
      var text = String(reader.result);
      var comma = text.indexOf(',');
      V.panel.setEdit(ID, { type: type, mime: blob.type, data: text.substring(comma + 1), name: blob.name || '' });
      var again = V.$('cover-art');
      if (again) { again.focus(); }
    };
    reader.onerror = function () { V.status('The picture could not be read'); };
    reader.readAsDataURL(blob);
  }

  function onPaste(event, type) {
    var data = event.clipboardData;
    var items = data && data.items ? data.items : null;
    if (!items) {
      V.status('No picture can be pasted here: choose a picture file instead');
      return;
    }
    for (var i = 0; i < items.length; i++) {
      if (items[i].kind === 'file' && /^image\//.test(items[i].type)) {
        event.preventDefault();
        take(items[i].getAsFile(), type);
        return;
      }
    }
    V.status('The clipboard holds no picture');
  }

  function render(page, files, edit) {
    var box = element('div', 'cover-art');
    box.id = 'cover-art';
    box.tabIndex = 0;
    box.setAttribute('role', 'group');
    box.setAttribute('aria-label', 'Cover art');
    box.title = 'Cover art: choose a picture, drop one here, or paste one (Ctrl+V)';
    var seen = survey(files);
    var type = seen.first && !seen.first.error && seen.first.sign !== '' ? seen.first.type : FRONT_COVER;
    var view = element('div', 'cover-view');
    var text = element('div', 'cover-text');
    text.id = 'cover-text';
    var state = '';
    if (edit && edit.remove) {
      state = 'removed';
      text.appendChild(element('div', '', 'The ' + typeName(edit.type).toLowerCase() + ' will be removed when saved.'));
    } else if (edit) {
      state = 'new';
      view.appendChild(image(edit.mime, edit.data));
      text.appendChild(element('div', '', 'New ' + typeName(edit.type).toLowerCase() + (edit.name ? ': ' + edit.name : '')));
      text.appendChild(element('div', 'hint', edit.mime + ', ' + sizeText(Math.floor(edit.data.length * 3 / 4))));
    } else if (!seen.same) {
      state = 'mixed';
      text.appendChild(element('div', 'mixed-text', '(different pictures)'));
      var counts = seen.withPicture + ' of ' + files.length + ' files have a picture';
      if (seen.errors > 0) { counts += '; ' + seen.errors + ' could not be read (' + firstError(files) + ')'; }
      text.appendChild(element('div', 'hint', counts));
    } else if (seen.first && seen.first.error) {
      state = 'error';
      text.appendChild(element('div', '', seen.first.error));
    } else if (!seen.first || seen.first.sign === '') {
      state = 'none';
      text.appendChild(element('div', '', files.length === 1 ? 'No picture' : 'None of the files has a picture'));
    } else {
      state = 'same';
      var first = seen.first;
      if (shown && shown.props === files[0].props && shown.data !== '') { view.appendChild(image(shown.mime, shown.data)); }
      text.appendChild(element('div', '', typeName(first.type) + (files.length > 1 ? ', the same in all ' + files.length + ' files' : '')));
      text.appendChild(element('div', 'hint', first.mime + ', ' + sizeText(first.size) +
        (first.pictures.length > 1 ? '; ' + (first.pictures.length - 1) + ' more picture' + (first.pictures.length > 2 ? 's' : '') : '')));
    }
    box.setAttribute('data-state', state);
    setClass(box, 'mixed', state === 'mixed');
    setClass(box, 'edited', state === 'new' || state === 'removed');
    box.appendChild(view);
    box.appendChild(text);

    var chooser = element('input', 'cover-file');
    chooser.type = 'file';
    chooser.id = 'cover-file';
    chooser.accept = 'image/jpeg,image/png,image/gif,image/bmp';
    chooser.tabIndex = -1;
    chooser.onchange = function () {
      if (chooser.files && chooser.files.length > 0) { take(chooser.files[0], type); }
    };
    var buttons = element('div', 'cover-buttons');
    buttons.appendChild(button(state === 'none' ? 'Add a picture\u2026' : 'Change picture\u2026', 'Choose a picture file for the selected files',
      function () { chooser.click(); }));
    if (state !== 'none' && state !== 'removed' && state !== 'error') {
      buttons.appendChild(button('Remove picture', 'Remove the ' + typeName(type).toLowerCase() + ' from the selected files', function () {
        V.panel.setEdit(ID, { type: type, remove: true });
      }));
    }
    if (edit) {
      var undo = element('button', 'field-revert', '\u21B6');
      undo.type = 'button';
      undo.title = 'Undo the change of the picture';
      undo.setAttribute('aria-label', 'Undo the change of the picture');
      undo.setAttribute('data-revert', ID);
      buttons.appendChild(undo);
    }
    buttons.appendChild(chooser);
    text.appendChild(buttons);

    box.addEventListener('dragover', function (event) { event.preventDefault(); });
    box.addEventListener('drop', function (event) {
      event.preventDefault();
      event.stopPropagation();
      var dropped = event.dataTransfer && event.dataTransfer.files;
      if (dropped && dropped.length > 0) { take(dropped[0], type); }
    });
    box.addEventListener('paste', function (event) { onPaste(event, type); });
    page.appendChild(box);
  }

  function firstError(files) {
    for (var i = 0; i < files.length; i++) {
      if (files[i].props.pictureInfo && files[i].props.pictureInfo.error) { return files[i].props.pictureInfo.error; }
    }
    return '';
  }

  // The request that writes a picture edit to one file, with the picture it replaces for Undo
  // ("before": { mime, data }, { none: true }, or { error }), read just before the write.
  function request(file, edit) {
    var args = { type: edit.type };
    if (!edit.remove) {
      args.mime = edit.mime;
      args.data = edit.data;
    }
    var before;
    var answer = ask(file, edit.type);
    if (!answer || answer.result !== true) {
      before = { error: answer && answer.error ? answer.error : 'no answer' };
    } else if (typeof answer.data !== 'string' || answer.data === '' || answer.type !== edit.type) {
      before = { none: true };
    } else {
      before = { mime: answer.mime, data: answer.data };
    }
    return { cat: 'picture', cmd: 'setpicture', args: args, before: before };
  }

  // What sets back what a picture request replaced: { request } or { reason }.
  function reverse(sent) {
    var before = sent.before || {};
    var args = { type: sent.args.type };
    if (before.error) {
      return { reason: 'The picture could not be read before the save (' + before.error + '), so it cannot be set back' };
    }
    if (!before.none) {
      args.mime = before.mime;
      args.data = before.data;
    }
    return { request: { cat: 'picture', cmd: 'setpicture', args: args } };
  }

  V.picture = { render: render, request: request, reverse: reverse, typeName: typeName };
}(Varenko));
