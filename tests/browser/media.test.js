// The Media tab in headless Chromium against the real command engine: tagged files made by other
// tools are shown, edited and saved, and what each save sent and left in the file is checked, the
// file read back by mutagen. An ".mp3" file is sent only its changed frames; every other file the
// whole set it showed, since a key its request lacks is removed.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { skip, SAVE_TIMEOUT, useBrowser, winPath, openPage, tempFolder } = require('./support/page');

const root = path.resolve(__dirname, '..', '..');

useBrowser();

// Copies media fixtures into a new folder: copy name -> fixture name.
function copyFixtures(t, files) {
  const dir = tempFolder(t, 'media');
  const paths = {};
  for (const [name, fixture] of Object.entries(files)) {
    paths[name] = path.join(dir, name);
    fs.copyFileSync(path.join(root, 'tests', 'data', 'media', fixture), paths[name]);
  }
  return paths;
}

// mutagen's reading of a file's tags (key -> values); null when mutagen is not installed. Debian's
// module lives with Debian's interpreter, which another python3 on PATH may hide.
function mutagenTags(file) {
  const python = fs.existsSync('/usr/bin/python3') ? '/usr/bin/python3' : 'python3';
  const run = spawnSync(python, [path.join(root, 'tests', 'readers', 'mutagen_dump.py'), file], { encoding: 'utf8' });
  if (run.status === 127 || run.error) return null;
  assert.equal(run.status, 0, run.stderr);
  return JSON.parse(run.stdout).tags;
}

const rowSelector = (winName) => `#file-list .file-row[data-path=${JSON.stringify(winName)}]`;

async function addFiles(page, linuxPaths) {
  const list = linuxPaths.map(winPath);
  await page.evaluate((names) => onAddFiles(JSON.stringify(names)), list);
  for (const name of list) await page.locator(rowSelector(name)).waitFor();
}

// Selects the files (a click, then Ctrl+click for the rest) and waits until the panel shows them.
async function select(page, linuxPaths) {
  await page.locator(rowSelector(winPath(linuxPaths[0]))).click();
  for (const file of linuxPaths.slice(1)) await page.locator(rowSelector(winPath(file))).click({ modifiers: ['Control'] });
  const info = linuxPaths.length === 1 ? winPath(linuxPaths[0]) : `${linuxPaths.length} files selected`;
  await page.waitForFunction((want) => document.getElementById('selection-info').textContent === want, info);
  await page.click('#tabs .tab[data-cat="media"]');
}

// The media page's fields: key -> { label, value, mixed }.
async function mediaFields(page) {
  return page.$$eval('#props-body .page[data-page="media"] .field', (fields) => {
    const all = {};
    for (const field of fields) {
      const input = field.querySelector('input.prop');
      const label = field.querySelector('label');
      if (!input) continue;
      all[label.title] = { label: label.textContent, value: input.value, mixed: input.classList.contains('mixed') };
    }
    return all;
  });
}

const field = (key) => `#props-body .page[data-page="media"] .field:has(> label[title=${JSON.stringify(key)}]) > input.prop`;

async function editField(page, key, text) {
  await page.fill(field(key), text);
  await page.press(field(key), 'Tab');
}

async function save(page) {
  await page.evaluate(() => { document.getElementById('status').textContent = ''; });
  await page.click('#save');
  await page.waitForFunction(() => /^Saved/.test(document.getElementById('status').textContent), null, { timeout: SAVE_TIMEOUT });
  return page.textContent('#status');
}

function mediaWrites(commands, since) {
  return commands.slice(since).filter((c) => String(c.cmd).toLowerCase() === 'setprops' && c.cat === 'media')
    .map((c) => [c.filename, c.props.media]);
}

test('an MP3 file shows its frames and is sent only the frame that changed', { skip }, async (t) => {
  const paths = copyFixtures(t, { 'song.mp3': 'two-comments.mp3' });
  const before = mutagenTags(paths['song.mp3']);
  const { page, commands } = await openPage(t);
  await addFiles(page, [paths['song.mp3']]);
  await select(page, [paths['song.mp3']]);
  const fields = await mediaFields(page);
  assert.deepStrictEqual(fields.TIT2, { label: 'Title', value: 'Café Morning', mixed: false });
  assert.deepStrictEqual(fields.TRCK, { label: 'Track', value: '3/12', mixed: false });

  await editField(page, 'TIT2', 'Neuer Titel 𝄞');
  const sent = commands.length;
  assert.match(await save(page), /^Saved 1 of 1 file$/);

  assert.deepStrictEqual(mediaWrites(commands, sent), [[winPath(paths['song.mp3']), { TIT2: { data: 'Neuer Titel 𝄞' } }]]);
  if (before) {
    const after = mutagenTags(paths['song.mp3']);
    assert.deepStrictEqual(after.TIT2, ['Neuer Titel 𝄞']);
    // Both comments are still there as they were.
    assert.deepStrictEqual([after['COMM::eng'], after['COMM:Notiz:deu']], [before['COMM::eng'], before['COMM:Notiz:deu']]);
  }
  await page.waitForFunction((sel) => document.querySelector(sel) && document.querySelector(sel).value === 'Neuer Titel 𝄞', field('TIT2'));
});

test('files of the other routes are sent every value they showed, and an emptied field removes its tag', { skip }, async (t) => {
  const paths = copyFixtures(t, { 'clip.m4a': 'multi.m4a', 'song.flac': 'tags.flac' });
  const before = { m4a: mutagenTags(paths['clip.m4a']), flac: mutagenTags(paths['song.flac']) };
  const { page, commands } = await openPage(t);
  const files = [paths['clip.m4a'], paths['song.flac']];
  await addFiles(page, files);
  await select(page, [paths['clip.m4a']]);
  assert.deepStrictEqual((await mediaFields(page)).ARTIST, { label: 'Artist', value: 'Anna ExampleBen Example', mixed: false });

  await select(page, files);
  assert.deepStrictEqual((await mediaFields(page)).TITLE, { label: 'Title', value: 'Café Morning', mixed: false });
  await editField(page, 'TITLE', 'Neuer Titel');
  let sent = commands.length;
  assert.match(await save(page), /^Saved 2 of 2 files$/);

  const flacItems = {
    ALBUM: { data: 'Test Album' }, ARTIST: { data: 'Anna Example' }, COMMENT: { data: 'Made for tests' },
    DATE: { data: '2021' }, GENRE: { data: 'Jazz' }, TITLE: { data: 'Neuer Titel' }, TRACKNUMBER: { data: '3' },
  };
  assert.deepStrictEqual(mediaWrites(commands, sent), [
    [winPath(paths['clip.m4a']), {
      ARTIST: { data: 'Anna ExampleBen Example' }, BPM: { data: '120' }, COMPILATION: { data: '1' }, TITLE: { data: 'Neuer Titel' },
    }],
    [winPath(paths['song.flac']), flacItems],
  ]);
  if (before.m4a) {
    // The two artists were sent back as the one text they showed, and stay two values.
    assert.deepStrictEqual(mutagenTags(paths['clip.m4a']), Object.assign({}, before.m4a, { '©nam': ['Neuer Titel'] }));
    assert.deepStrictEqual(mutagenTags(paths['song.flac']), Object.assign({}, before.flac, { title: ['Neuer Titel'] }));
  }

  await select(page, [paths['song.flac']]);
  await editField(page, 'GENRE', '');
  sent = commands.length;
  assert.match(await save(page), /^Saved 1 of 1 file$/);
  // An empty text removes a key on every route; the other keys go along as they were.
  assert.deepStrictEqual(mediaWrites(commands, sent), [[winPath(paths['song.flac']), Object.assign({}, flacItems, { GENRE: { data: '' } })]]);
  if (before.flac) {
    const flac = Object.assign({}, before.flac, { title: ['Neuer Titel'] });
    delete flac.genre;
    assert.deepStrictEqual(mutagenTags(paths['song.flac']), flac);
  }
});

test('a title changed on MP3 and other files together reaches each by its own route', { skip }, async (t) => {
  // The ID3v1-only file shows its basic fields under property-map names, as the M4A file does.
  const paths = copyFixtures(t, { 'old.mp3': 'id3v1.mp3', 'clip.m4a': 'tags.m4a' });
  const { page, commands } = await openPage(t);
  const files = [paths['old.mp3'], paths['clip.m4a']];
  await addFiles(page, files);
  await select(page, files);
  assert.deepStrictEqual((await mediaFields(page)).TITLE, { label: 'Title', value: '', mixed: true });
  await editField(page, 'TITLE', 'Gemeinsam');
  const sent = commands.length;
  assert.match(await save(page), /^Saved 2 of 2 files$/);

  const writes = mediaWrites(commands, sent);
  assert.deepStrictEqual(writes[0], [winPath(paths['old.mp3']), { TITLE: { data: 'Gemeinsam' } }]);
  assert.deepStrictEqual(Object.keys(writes[1][1]).sort(), ['ALBUM', 'ARTIST', 'COMMENT', 'DATE', 'GENRE', 'TITLE', 'TRACKNUMBER']);
  const mp3 = mutagenTags(paths['old.mp3']);
  if (mp3) {
    assert.deepStrictEqual(mp3.TIT2, ['Gemeinsam']);
    assert.deepStrictEqual(mutagenTags(paths['clip.m4a'])['©nam'], ['Gemeinsam']);
  }
  await select(page, [paths['old.mp3']]);
  assert.deepStrictEqual((await mediaFields(page)).TIT2, { label: 'Title', value: 'Gemeinsam', mixed: false });
});
