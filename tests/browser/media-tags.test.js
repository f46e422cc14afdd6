// The Media tab over a stand-in engine that keeps each file's tags and pictures in memory and
// answers as the native side names them: one member per ID3v2 frame of an ".mp3" file ("TIT2",
// "TXXX:<description>", a second frame of the same name with "#2"), property-map keys for every
// other file, pictures through "getpicture" and "setpicture". Checked: fields by their everyday
// names over several files with repeated frames, what each file is sent, Undo, cover art on
// several files, and a key a format cannot hold.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { skip, SAVE_TIMEOUT, MIXED, useBrowser, openPage, rowSelector } = require('./support/page');
const { answeringRelay } = require('./support/relay');

useBrowser();

const FOLDER = 'C:\\Music\\';

// Runs in the stand-in engine's process: `data` is { files: name -> { media, pictures }, refuse:
// name -> key -> error }, changed in place by the writes.
function engine(request, data) {
  const name = String(request.filename || request.name || '').replace(/^.*\\/, '');
  const file = data.files[name];
  const json = (value) => JSON.stringify(value);
  if (request.cmd === 'getsetting') return '';
  if (request.cmd === 'getprops') {
    const times = { createtime: '2020:01:01 00:00:00', modifytime: '2020:01:01 00:00:00', accesstime: '2020:01:01 00:00:00', attributes: 'A', size: 100 };
    if (!request.allprops || !file) return json(times);
    const media = {};
    for (const key of Object.keys(file.media)) media[key] = Object.assign({ name: key, type: 'String' }, file.media[key]);
    return json(Object.assign(times, { doc: {}, exif: {}, avi: {}, media }));
  }
  if (request.cmd === 'setprops' && request.cat === 'media') {
    const items = request.props.media;
    for (const key of Object.keys(items)) {
      const why = (data.refuse[name] || {})[key];
      if (why) return json({ result: false, error: why });
    }
    for (const key of Object.keys(items)) {
      if (items[key].remove || items[key].data === '') delete file.media[key];
      else file.media[key] = Object.assign({}, file.media[key], { data: items[key].data });
    }
    return json({ result: true, error: '' });
  }
  if (request.cmd === 'getpicture') {
    const pictures = file.pictures.map((p) => ({ type: p.type, mime: p.mime, size: p.data.length * 3 / 4, description: '' }));
    const chosen = file.pictures.filter((p) => request.type === undefined || p.type === request.type)[0];
    const answer = { result: true, pictures };
    if (chosen) Object.assign(answer, { type: chosen.type, mime: chosen.mime, size: chosen.data.length * 3 / 4, data: chosen.data });
    return json(answer);
  }
  if (request.cmd === 'setpicture') {
    file.pictures = file.pictures.filter((p) => p.type !== request.type);
    if (request.data) file.pictures.unshift({ type: request.type, mime: request.mime, data: request.data });
    return json({ result: true, error: '' });
  }
  return '';
}

async function openStandIn(t, files, refuse) {
  const url = await answeringRelay(t, engine, { files, refuse: refuse || {} });
  const { page, commands } = await openPage(t);
  await page.goto(url, { waitUntil: 'load' });
  const paths = Object.keys(files).map((name) => FOLDER + name);
  await page.evaluate((list) => onAddFiles(JSON.stringify(list)), paths);
  for (const file of paths) await page.locator(rowSelector(file)).waitFor();
  return { page, commands };
}

async function select(page, names) {
  await page.locator(rowSelector(FOLDER + names[0])).click();
  for (const name of names.slice(1)) await page.locator(rowSelector(FOLDER + name)).click({ modifiers: ['Control'] });
  const info = names.length === 1 ? FOLDER + names[0] : `${names.length} files selected`;
  await page.waitForFunction((want) => document.getElementById('selection-info').textContent === want && !Varenko.progress.active(), info);
  await page.click('#tabs .tab[data-cat="media"]');
}

// The media page's fields by label: { value, mixed, ids (the tooltip) }, or { binary } for data.
async function fields(page) {
  return page.$$eval('#props-body .page[data-page="media"] .field', (items) => {
    const all = {};
    for (const item of items) {
      const label = item.querySelector('label');
      const input = item.querySelector('input.prop');
      const binary = item.querySelector('.binary-value');
      if (input) all[label.textContent] = { value: input.value, mixed: input.classList.contains('mixed'), ids: label.title };
      else if (binary) all[label.textContent] = { binary: binary.textContent };
    }
    return all;
  });
}

async function edit(page, label, text) {
  const id = await page.$$eval('#props-body .page[data-page="media"] .field', (items, want) => {
    for (const item of items) {
      if (item.querySelector('label').textContent === want && item.querySelector('input.prop')) return item.querySelector('input.prop').id;
    }
    return null;
  }, label);
  assert.ok(id, `a field "${label}"`);
  await page.fill(`#${id}`, text);
  await page.press(`#${id}`, 'Tab');
}

async function runJob(page, button, done) {
  await page.evaluate(() => { document.getElementById('status').textContent = ''; });
  await page.click(button);
  await page.waitForFunction((pattern) => new RegExp(pattern).test(document.getElementById('status').textContent) &&
    !Varenko.progress.active(), done, { timeout: SAVE_TIMEOUT });
  return page.textContent('#status');
}

// What was sent since `since`: [file name, what] for "setprops" of media and for "setpicture".
function writes(commands, since) {
  return commands.slice(since).filter((c) => (c.cmd === 'setprops' && c.cat === 'media') || c.cmd === 'setpicture')
    .map((c) => {
      const name = c.filename.replace(/^.*\\/, '');
      if (c.cmd === 'setprops') return [name, c.props.media];
      const rest = Object.assign({}, c);
      delete rest.cmd;
      delete rest.filename;
      return [name, 'picture', rest];
    })
    .sort((a, b) => a[0].localeCompare(b[0]));
}

const frame = (id, data, more) => Object.assign({ data, frame: id }, more || {});
const txxx = (description, data) => frame('TXXX', data, { description });

test('several files with repeated frames: everyday names, values that differ marked, each file sent its own member, and Undo',
  { skip }, async (t) => {
    const files = {
      'a.mp3': { pictures: [], media: {
        TIT2: frame('TIT2', 'Song A'), TPE1: frame('TPE1', 'Anna'), TCON: frame('TCON', 'Jazz'),
        'TXXX:REPLAYGAIN_TRACK_GAIN': txxx('REPLAYGAIN_TRACK_GAIN', '-6.00 dB'),
        'TXXX:Mood': txxx('Mood', 'calm'), 'TXXX:Mood#2': txxx('Mood', 'slow'),
        'COMM:eng:': frame('COMM', 'Nice', { language: 'eng', description: '' }),
        'COMM:eng:iTunNORM': frame('COMM', '00000A', { language: 'eng', description: 'iTunNORM' }),
        'PRIV:example.com': frame('PRIV', '', { owner: 'example.com', binary: true, size: 8 }),
      } },
      'b.mp3': { pictures: [], media: {
        TIT2: frame('TIT2', 'Song B'), TPE1: frame('TPE1', 'Anna'), TCON: frame('TCON', 'Jazz'),
        // Another tagger's spelling of the same description is that file's own member.
        'TXXX:replaygain_track_gain': txxx('replaygain_track_gain', '-4.00 dB'),
        'TXXX:Mood': txxx('Mood', 'calm'),
        'COMM:deu:': frame('COMM', 'Nett', { language: 'deu', description: '' }),
      } },
      'c.flac': { pictures: [], media: {
        TITLE: { data: 'Song C' }, ARTIST: { data: 'Anna; Ben', values: ['Anna', 'Ben'] }, GENRE: { data: 'Jazz' },
        REPLAYGAIN_TRACK_GAIN: { data: '-5.00 dB' },
      } },
    };
    const { page, commands } = await openStandIn(t, files);

    await select(page, ['a.mp3', 'b.mp3']);
    let shown = await fields(page);
    assert.deepStrictEqual(shown.Title, { value: '', mixed: true, ids: 'TIT2' });
    assert.deepStrictEqual(shown.Artist, { value: 'Anna', mixed: false, ids: 'TPE1' });
    assert.deepStrictEqual(shown.Comment, { value: '', mixed: true, ids: 'COMM:eng:, COMM:deu:' });
    assert.deepStrictEqual(shown['ReplayGain track gain'],
      { value: '', mixed: true, ids: 'TXXX:REPLAYGAIN_TRACK_GAIN, TXXX:replaygain_track_gain' });
    assert.equal(await page.getAttribute(`#${await page.$eval('#props-body .page[data-page="media"] .field input.mixed',
      (input) => input.id)}`, 'placeholder'), MIXED);
    // Raw identifiers and binary frames stay out of the everyday fields.
    assert.ok(!Object.keys(shown).some((label) => /^(TXXX|COMM|PRIV|TIT2)/.test(label)), JSON.stringify(Object.keys(shown)));

    // The view of every stored tag lists each frame on its own, and binary data only as such.
    await page.click('#media-advanced');
    shown = await fields(page);
    assert.deepStrictEqual(shown['TXXX:Mood'], { value: 'calm', mixed: false, ids: 'Frame TXXX, description "Mood"' });
    assert.deepStrictEqual(shown['TXXX:Mood#2'], { value: '', mixed: true, ids: 'Frame TXXX, description "Mood"' });
    assert.deepStrictEqual(shown['COMM:eng:iTunNORM'].value, '');
    // b.mp3 has none: it differs.
    assert.deepStrictEqual(shown['PRIV:example.com'], { binary: '(different values)' });
    assert.equal(await page.$$eval('#props-body .page[data-page="media"] input.prop', (inputs) =>
      inputs.filter((input) => /PRIV|APIC/.test(input.parentNode.textContent)).length), 0, 'no text field for binary data');
    await page.click('#media-advanced');

    await select(page, ['c.flac']);
    assert.deepStrictEqual((await fields(page)).Artist, { value: 'Anna; Ben', mixed: false, ids: 'ARTIST' });

    await select(page, ['a.mp3', 'b.mp3', 'c.flac']);
    shown = await fields(page);
    assert.deepStrictEqual(shown.Genre, { value: 'Jazz', mixed: false, ids: 'TCON, GENRE' });
    assert.deepStrictEqual(shown.Artist.mixed, true);
    await edit(page, 'ReplayGain track gain', '-7.00 dB');
    let since = commands.length;
    assert.equal(await runJob(page, '#save', '^Saved'), 'Saved 3 of 3 files');
    assert.deepStrictEqual(writes(commands, since), [
      ['a.mp3', { 'TXXX:REPLAYGAIN_TRACK_GAIN': { data: '-7.00 dB' } }],
      ['b.mp3', { 'TXXX:replaygain_track_gain': { data: '-7.00 dB' } }],
      // The several artists go back as the one text they showed, which the write splits again.
      ['c.flac', { TITLE: { data: 'Song C' }, ARTIST: { data: 'Anna; Ben' }, GENRE: { data: 'Jazz' }, REPLAYGAIN_TRACK_GAIN: { data: '-7.00 dB' } }],
    ]);
    await page.waitForFunction(() => !Varenko.progress.active());
    assert.deepStrictEqual((await fields(page))['ReplayGain track gain'],
      { value: '-7.00 dB', mixed: false, ids: 'TXXX:REPLAYGAIN_TRACK_GAIN, TXXX:replaygain_track_gain, REPLAYGAIN_TRACK_GAIN' });

    // A second frame of a name, edited on its own; an emptied field removes exactly its frame.
    await select(page, ['a.mp3']);
    await page.click('#media-advanced');
    assert.deepStrictEqual((await fields(page))['PRIV:example.com'], { binary: 'binary data, 8 bytes' });
    await edit(page, 'TXXX:Mood#2', 'quick');
    await edit(page, 'Comment', '');
    since = commands.length;
    assert.equal(await runJob(page, '#save', '^Saved'), 'Saved 1 of 1 file');
    assert.deepStrictEqual(writes(commands, since), [['a.mp3', { 'TXXX:Mood#2': { data: 'quick' }, 'COMM:eng:': { remove: true } }]]);

    since = commands.length;
    assert.match(await runJob(page, '#undo', '^Save undone'), /^Save undone on 1 of 1 file$/);
    assert.deepStrictEqual(writes(commands, since), [['a.mp3', { 'TXXX:Mood#2': { data: 'slow' }, 'COMM:eng:': { data: 'Nice' } }]]);
    await page.waitForFunction(() => !Varenko.progress.active());
    shown = await fields(page);
    assert.deepStrictEqual([shown['TXXX:Mood#2'].value, shown.Comment.value], ['slow', 'Nice']);
  });

// Tiny pictures as the engine sends them: base64 of their bytes.
const RED = Buffer.from('89504e470d0a1a0a0000000d49484452000000010000000108020000009077', 'hex').toString('base64');
const BLUE = Buffer.from('ffd8ffe000104a46494600010100000100010000ffdb', 'hex').toString('base64');
const NEW = Buffer.from('89504e470d0a1a0a0000000d4948445200000002000000020802000000fd', 'hex');

test('cover art on several files: the same picture shown, different ones marked, a new one and a removal saved, and Undo',
  { skip }, async (t) => {
    const cover = (data, mime) => [{ type: 3, mime, data }];
    const files = {
      'a.mp3': { media: { TIT2: frame('TIT2', 'A') }, pictures: cover(RED, 'image/png') },
      'b.mp3': { media: { TIT2: frame('TIT2', 'B') }, pictures: cover(RED, 'image/png') },
      'c.m4a': { media: { TITLE: { data: 'C' } }, pictures: cover(BLUE, 'image/jpeg') },
      'd.mp3': { media: { TIT2: frame('TIT2', 'D') }, pictures: [] },
    };
    const { page, commands } = await openStandIn(t, files);
    const art = () => page.$eval('#cover-art', (box) => ({
      state: box.getAttribute('data-state'), text: box.querySelector('.cover-text > div').textContent,
      image: box.querySelector('img') ? box.querySelector('img').getAttribute('src') : null,
    }));

    await select(page, ['a.mp3', 'b.mp3']);
    assert.deepStrictEqual(await art(), { state: 'same', text: 'Front cover, the same in all 2 files', image: `data:image/png;base64,${RED}` });
    await select(page, ['a.mp3', 'b.mp3', 'c.m4a', 'd.mp3']);
    assert.deepStrictEqual(await art(), { state: 'mixed', text: '(different pictures)', image: null });
    assert.equal(await page.textContent('#cover-art .cover-text .hint'), '3 of 4 files have a picture');
    await select(page, ['d.mp3']);
    assert.deepStrictEqual(await art(), { state: 'none', text: 'No picture', image: null });

    await select(page, ['a.mp3', 'b.mp3', 'c.m4a', 'd.mp3']);
    await page.setInputFiles('#cover-file', { name: 'new.png', mimeType: 'image/png', buffer: NEW });
    await page.waitForFunction(() => document.getElementById('cover-art').getAttribute('data-state') === 'new');
    assert.equal(await page.textContent('#save-summary'), '1 change on 4 files');
    let since = commands.length;
    assert.equal(await runJob(page, '#save', '^Saved'), 'Saved 4 of 4 files');
    const added = { type: 3, mime: 'image/png', data: NEW.toString('base64') };
    assert.deepStrictEqual(writes(commands, since), ['a.mp3', 'b.mp3', 'c.m4a', 'd.mp3'].map((name) => [name, 'picture', added]));
    await page.waitForFunction(() => document.getElementById('cover-art').getAttribute('data-state') === 'same');

    await select(page, ['a.mp3', 'c.m4a']);
    await page.click('#cover-art button:text-is("Remove picture")');
    assert.equal((await art()).state, 'removed');
    since = commands.length;
    assert.equal(await runJob(page, '#save', '^Saved'), 'Saved 2 of 2 files');
    assert.deepStrictEqual(writes(commands, since), [['a.mp3', 'picture', { type: 3 }], ['c.m4a', 'picture', { type: 3 }]]);
    await page.waitForFunction(() => document.getElementById('cover-art').getAttribute('data-state') === 'none');

    // Undo writes back the picture each file had before the removal.
    since = commands.length;
    assert.match(await runJob(page, '#undo', '^Save undone'), /^Save undone on 2 of 2 files$/);
    assert.deepStrictEqual(writes(commands, since), [['a.mp3', 'picture', added], ['c.m4a', 'picture', added]]);
  });

test('a key the format cannot hold fails that file with the reason in words; the other files are written', { skip }, async (t) => {
  const WHY = 'A WAV file cannot hold the tag LYRICS';
  const files = {
    'a.mp3': { media: { TIT2: frame('TIT2', 'A') }, pictures: [] },
    'clip.wav': { media: { TITLE: { data: 'Clip' } }, pictures: [] },
  };
  const { page, commands } = await openStandIn(t, files, { 'clip.wav': { LYRICS: WHY } });
  await select(page, ['a.mp3', 'clip.wav']);
  await page.selectOption('#add-media', 'lyrics');
  await edit(page, 'Lyrics', 'La la la');
  const since = commands.length;
  assert.equal(await runJob(page, '#save', '^Saved'), 'Saved 1 of 2 files, 1 failed');
  assert.deepStrictEqual(writes(commands, since), [
    ['a.mp3', { 'USLT:eng:': { data: 'La la la' } }],
    ['clip.wav', { TITLE: { data: 'Clip' }, LYRICS: { data: 'La la la' } }],
  ]);
  const rows = await page.$$eval('#failures .failure', (items) => items.map((item) => [
    item.querySelector('.failure-path').textContent, item.querySelector('.failure-reason').textContent]));
  assert.deepStrictEqual(rows, [[FOLDER + 'clip.wav', WHY]]);
});
