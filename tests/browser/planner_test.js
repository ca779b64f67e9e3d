#!/usr/bin/env node
// The planner's page in Debian's chromium, headless, against the real
// couverture serve on a free port: the page loads with its key and makes
// no request beyond this machine, each POST with its page's X-Page;
// dragging a site changes the map, not the view, and the saved ANTENNES
// (the map shown) holds its new place; its arrow dragged to 30° and 150°;
// a clicked cell's rows are couverture points' for that mobile; undo, redo
// and a new change after an undo; a site switched off, downloaded and
// read back; a reload; every plane model; two tabs at once.  Then on the
// shipped relief sample under ITM: the hillshade, a cell's rows against
// points on the same ground, its profile (its title the best row's, its
// text legible), the warnings, ITM's fields the mode reads, a mast dragged
// whole and one sector apart, zooming out past the ground and a site
// dragged past its edge.  Last, against mock_api.py, what the real server
// gives only by chance or not yet: the preview before the full map when
// the preview answers last, the server's models and bounds, a refusal's
// field, a map cancelled by another page, a download cancelled, and a
// download after a failed redraw being the map shown.  What needs a part
// of the API this server lacks is skipped, with its reason.
//
// usage: planner_test.js COUVERTURE SOURCE_FOLDER WORK_FOLDER CHROMIUM [PYTHON]
// (WORK_FOLDER holds node_modules/playwright-core; the screenshots go there)
'use strict';

const {spawn, execFileSync} = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const [couverture, source, work, chromiumPath, python] = process.argv.slice(2).map((a, i) => (i < 3 ? path.resolve(a) : a));
const {chromium} = require(path.join(work, 'node_modules', 'playwright-core'));

const started = Date.now();
const failures = [];
const skipped = [];
function check(ok, what) {
  if (!ok) failures.push(what);
  console.log((ok ? 'ok   ' : 'FAIL ') + what);
  if (process.env.TEMPS) console.log('     ' + ((Date.now() - started) / 1000).toFixed(1) + ' s');
}
function skip(what) {
  skipped.push(what);
  console.log('skip ' + what);
}

// Two sites on the plane, on the sample's patterns (its 4 antennas).
const SITES = '0 0 0.03 0 -2 900 20 3 exemple 1\n1.5 -1 0.03 120 -2 900 20 3 exemple 2\n';
const FIELDS = ['x', 'y', 'z', 'azimut', 'tilt', 'frequence', 'puissance', 'perte', 'fichier', 'numero'];
// carte --help's plane models, in its order.
const PLANE_MODELS = ['espace-libre', 'hata-urbain', 'hata-grande-ville', 'hata-suburbain', 'hata-rural',
                      'cost231', 'cost231-metropole', 'deux-rayons'];
// The page's preview's step over the map's.
const PREVIEW = 4;
// What a page's id may be (letters, digits, '-', 64 at most).
const PAGE_ID = /^[A-Za-z0-9-]{1,64}$/;
const LINE = /^Page de planification : (http:\/\/127\.0\.0\.1:\d+\/) \(Ctrl-C pour arreter\)$/m;
// Everything waits at most this long: a map takes well under a second here.
const WAIT_MS = 30000;

function antennesText(sites) {
  return sites.filter((s) => s.actif !== false)
    .map((s) => FIELDS.map((f) => String(s[f])).join(' ') + '\n').join('');
}

function startServer(folder, antennes, args) {
  const server = spawn(couverture, ['serve', antennes, '--port', '0'].concat(args),
                       {cwd: folder, stdio: ['ignore', 'pipe', 'inherit']});
  return new Promise((resolve, reject) => {
    let text = '';
    const timer = setTimeout(() => reject(new Error('no line from couverture serve')), WAIT_MS);
    server.stdout.on('data', (chunk) => {
      text += chunk;
      const found = LINE.exec(text);
      if (found) {
        clearTimeout(timer);
        resolve({server, url: found[1]});
      }
    });
    server.on('exit', (status) => reject(new Error('couverture serve ended: ' + status)));
  });
}

// The map's picture as the page shows it (its data: URL).
async function mapPicture(page) {
  return page.evaluate(() => {
    const images = [...document.querySelectorAll('img.couverture')];
    return images.length ? images[images.length - 1].src : null;
  });
}

// Until a map other than before is shown and the full map is in.
async function waitForNewMap(page, before) {
  await page.waitForFunction((old) => {
    const images = [...document.querySelectorAll('img.couverture')];
    const now = images.length ? images[images.length - 1].src : null;
    return now && now !== old && document.body.dataset.calcul === '';
  }, before, {timeout: WAIT_MS});
}

async function fieldValue(page, id) {
  return page.$eval('#' + id, (e) => e.value);
}

// A page of its own in the test's one browser context (its storage is
// the server's origin's alone), every request beyond this machine refused
// and kept, and the errors it shows.
async function openPage(context, url) {
  const page = await context.newPage();
  const outside = [];
  await page.route('**/*', (route) => {
    const asked = route.request().url();
    const host = new URL(asked).hostname;
    if (['127.0.0.1', 'localhost', '[::1]'].includes(host) || asked.startsWith('data:') ||
        asked.startsWith('blob:')) return route.continue();
    outside.push(asked);
    return route.abort();
  });
  const problems = [];
  const {maps, ids, waiting} = watchPosts(page);
  page.on('pageerror', (e) => problems.push('page: ' + e.message));
  page.on('console', (m) => {
    // A 4xx the page reads and answers is no fault of the page's.
    if (m.type() === 'error' && !m.text().startsWith('Failed to load resource'))
      problems.push('console: ' + m.text());
  });
  await page.goto(url);
  await page.waitForSelector('body[data-pret="1"]', {timeout: WAIT_MS});
  await waitForNewMap(page, null);
  await settled(page, {waiting});
  const etat = await page.evaluate(() => fetch('/api/etat').then((r) => r.json()));
  return {page, context, outside, problems, etat, maps, ids, waiting};
}

// Every POST's X-Page (ids), and each map's request and answer in the
// order they come (maps: {body, status, answer}).
function watchPosts(page) {
  const maps = [];
  const ids = [];
  const waiting = new Set();
  page.on('request', (request) => {
    if (request.method() === 'POST') ids.push(request.headers()['x-page'] || '');
    if (request.url().endsWith('/api/carte')) waiting.add(request);
  });
  page.on('requestfailed', (request) => waiting.delete(request));
  page.on('response', async (response) => {
    if (!response.url().endsWith('/api/carte')) return;
    const entry = {body: JSON.parse(response.request().postData()), status: response.status(), answer: null};
    maps.push(entry);
    try {
      entry.answer = await response.json();
    } catch (e) {
      // A page closed, or an answer aborted.
    }
    waiting.delete(response.request());
  });
  page.on('close', () => waiting.clear());
  return {maps, ids, waiting};
}

// The last full map the page asked and got.
function lastFull(opened) {
  const full = opened.maps.filter((m) => m.body.apercu === 1 && m.status === 200);
  return full.length ? full[full.length - 1] : null;
}

// The cell's table as couverture points writes it: its header line, then
// a line per antenna (the page shows them turned on their side); and the
// column marked best.
async function cellTable(page) {
  return page.$eval('#cellule-table', (table) => {
    const lines = [...table.tBodies[0].rows];
    const names = lines.map((r) => r.cells[0].textContent);
    const count = lines.length ? lines[0].cells.length - 1 : 0;
    const rows = [];
    for (let k = 1; k <= count; ++k) rows.push(lines.map((r) => r.cells[k].textContent).join(','));
    const best = [...table.tHead.rows[0].cells].findIndex((c) => c.classList.contains('meilleure')) - 1;
    return {rows: [names.join(',')].concat(rows), best};
  });
}

// Drags from one screen point to another in steps, with a key held.
async function drag(page, from, to, key) {
  if (key) await page.keyboard.down(key);
  await page.mouse.move(from[0], from[1]);
  await page.mouse.down();
  for (let k = 1; k <= 10; ++k)
    await page.mouse.move(from[0] + (to[0] - from[0]) * k / 10, from[1] + (to[1] - from[1]) * k / 10);
  await page.mouse.up();
  if (key) await page.keyboard.up(key);
}

async function centre(page, selector) {
  const b = await (await page.$(selector)).boundingBox();
  return [b.x + b.width / 2, b.y + b.height / 2];
}

// Until what holds, asked every few milliseconds, at most WAIT_MS.
async function until(holds) {
  for (let waited = 0; !holds() && waited < WAIT_MS; waited += 20)
    await new Promise((resolve) => setTimeout(resolve, 20));
}

// Until the page is idle and, given its watch, every map's answer read here.
async function settled(page, watched) {
  await page.waitForFunction(() => document.body.dataset.calcul === '', null, {timeout: WAIT_MS});
  for (let waited = 0; watched && watched.waiting.size && waited < WAIT_MS; waited += 20)
    await new Promise((resolve) => setTimeout(resolve, 20));
}

async function message(page) {
  return page.$eval('#message', (e) => e.textContent);
}

// The last cell the server answers on the page (cells.last), with the
// request that asked it.
function watchCells(page) {
  const cells = {last: null};
  page.on('response', async (response) => {
    if (!response.url().endsWith('/api/cellule') || response.status() !== 200) return;
    try {
      cells.last = {asked: JSON.parse(response.request().postData()), answer: await response.json()};
    } catch (e) {
      // A response of a page already closed.
    }
  });
  return cells;
}

function checkClean(opened, what) {
  check(opened.outside.length === 0, what + ': no request beyond this machine ' + opened.outside.join(' '));
  check(opened.problems.length === 0, what + ': no error in the page ' + opened.problems.join(' | '));
  check(opened.ids.length > 0 && opened.ids.every((id) => PAGE_ID.test(id)),
        what + ': every POST with an X-Page: ' + [...new Set(opened.ids)].join(' '));
}

async function main() {
  const args = process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [];
  const browser = await chromium.launch({executablePath: chromiumPath, headless: true,
                                         args: args.concat(['--no-proxy-server'])});
  try {
    // One context for all: a context's first page takes seconds to start.
    const context = await browser.newContext({viewport: {width: 1280, height: 800}, acceptDownloads: true});
    await context.grantPermissions(['clipboard-read', 'clipboard-write']);
    await onThePlane(context);
    await onTheRelief(context);
    await againstTheMock(context);
  } finally {
    await browser.close();
  }
  if (skipped.length) console.log(`skipped (the server lacks them): ${skipped.length}`);
  console.log(failures.length ? `browser: ${failures.length} failed` : 'browser: ok');
  return failures.length ? 1 : 0;
}

// The file a click on a download button gives, and the request it sent.
async function downloadOf(page, format) {
  const [download, request] = await Promise.all([
    page.waitForEvent('download', {timeout: WAIT_MS}),
    page.waitForRequest((r) => r.url().endsWith('/api/telecharger'), {timeout: WAIT_MS}),
    page.click('#telecharger-' + format)]);
  return {download, body: JSON.parse(request.postData()), text: fs.readFileSync(await download.path(), 'utf8')};
}

function antennesLines(text) {
  return text.split('\n').filter((l) => /^\s*[-0-9]/.test(l)).map((l) => l.trim().split(/\s+/));
}

// The tip of a site's arrow dragged to the bearing given (clockwise from
// north), far from the site; the azimuth the page then shows.
async function turnTo(page, n, bearing) {
  const [sx, sy] = await centre(page, `[data-site~="${n}"]`);
  const before = await fieldValue(page, 'champ-azimut');
  const t = bearing * Math.PI / 180;
  const reach = 150;  // px: a pixel off is 0.4° at most
  await drag(page, await centre(page, `[data-pointe="${n}"]`), [sx + reach * Math.sin(t), sy - reach * Math.cos(t)]);
  await page.waitForFunction((a) => document.querySelector('#champ-azimut').value !== a, before, {timeout: WAIT_MS});
  return Number(await fieldValue(page, 'champ-azimut'));
}

async function onThePlane(context) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'planificateur-'));
  fs.copyFileSync(path.join(source, 'data', 'exemple.txt'), path.join(folder, 'exemple.txt'));
  fs.writeFileSync(path.join(folder, 'sites.txt'), SITES);
  // The mobile at 1.5 m, within Hata's and COST 231's heights.
  const {server, url} = await startServer(folder, 'sites.txt', ['--pas', '0.05', '--fils', '2', '--z', '0.0015']);
  const others = [];
  try {
    const opened = await openPage(context, url);
    const {page, etat} = opened;
    const cells = watchCells(page);

    await page.screenshot({path: path.join(work, 'planificateur-depart.png')});
    check((await page.$$('[data-site]')).length === 2, 'a marker for each of the 2 sites');
    const summary = await page.$eval('#resume', (e) => e.textContent);
    check(/cellules/.test(summary), 'the summary shown: ' + JSON.stringify(summary.slice(0, 60)));
    if (etat.classes) {
      const rows = await page.$$eval('#legende div', (d) => d.map((e) => e.textContent));
      check(rows.length === etat.classes.length && rows.every((t, i) => t === etat.classes[i].texte),
            'the key holds the classes: ' + JSON.stringify(rows));
    } else {
      skip('the key: /api/etat has no "classes" yet');
    }

    // Drag the first site 80 px east and 50 px north.
    const x0 = Number(await fieldValue(page, 'champ-x'));
    const y0 = Number(await fieldValue(page, 'champ-y'));
    const before = await mapPicture(page);
    const box = await (await page.$('[data-site="1"]')).boundingBox();
    const cx = box.x + box.width / 2, cy = box.y + box.height / 2;
    // The two sites lie 1.5 km apart in x: the map's km a pixel.
    const other = await (await page.$('[data-site="2"]')).boundingBox();
    const kmPerPixel = 1.5 / (other.x - box.x);
    await drag(page, [cx, cy], [cx + 80, cy - 50]);
    await page.waitForFunction((x) => document.querySelector('#champ-x').value !== x, String(x0),
                               {timeout: WAIT_MS});
    await waitForNewMap(page, before);
    await settled(page, opened);
    const x1 = Number(await fieldValue(page, 'champ-x'));
    const y1 = Number(await fieldValue(page, 'champ-y'));
    await page.screenshot({path: path.join(work, 'planificateur-deplace.png')});
    // Where the marker now is on the screen (Leaflet starts a drag on the
    // first move: the marker follows the pointer from there).
    const moved = await (await page.$('[data-site="1"]')).boundingBox();
    const dx = (moved.x - box.x) * kmPerPixel, dy = (box.y - moved.y) * kmPerPixel;
    check(dx > 0 && dy > 0 && Math.abs(x1 - x0 - dx) < kmPerPixel && Math.abs(y1 - y0 - dy) < kmPerPixel,
          `the site's place is the marker's: (${x0}, ${y0}) to (${x1}, ${y1}), the marker moved ` +
          `by (${dx}, ${dy}) km`);
    check((await mapPicture(page)) !== before, 'the map changed with the site');
    const afterDrag = lastFull(opened);
    check(afterDrag && JSON.stringify(afterDrag.body.options.zone) === JSON.stringify(etat.options.zone),
          `the view stays put when a site moves: ${JSON.stringify(afterDrag && afterDrag.body.options.zone)} ` +
          `against the start's ${JSON.stringify(etat.options.zone)}`);

    const downloaded = await page.evaluate(async (body) => {
      const r = await fetch('/api/telecharger', {method: 'POST', headers: {'Content-Type': 'application/json', 'X-Page': 'essai'},
                                                 body: JSON.stringify(body)});
      return r.status;
    }, {sites: [], format: 'antennes'});
    const downloads = downloaded !== 404;
    if (!downloads) {
      skip('the saved ANTENNES: no /api/telecharger yet');
    } else {
      const {download, body, text} = await downloadOf(page, 'antennes');
      const first = antennesLines(text)[0];
      check(download.suggestedFilename() === 'sites.txt', 'the ANTENNES saved as ' + download.suggestedFilename());
      check(Number(first[0]) === x1 && Number(first[1]) === y1,
            `the saved ANTENNES holds the new place: ${first.join(' ')} against ${x1} ${y1}`);
      const full = lastFull(opened);
      check(JSON.stringify(body.sites) === JSON.stringify(full.body.sites) &&
            JSON.stringify(body.options) === JSON.stringify(full.body.options),
            'the download asks the map shown: ' + JSON.stringify(body.options));
      check((await fieldValue(page, 'commande')) === full.answer.commande,
            'the command shown is the map shown\'s: ' + full.answer.commande);
    }

    // The second site's arrow dragged off the axes, to 30° then 150°.
    await page.selectOption('#site-choix', '1');
    const azimuth0 = await fieldValue(page, 'champ-azimut');
    const at30 = await turnTo(page, 2, 30);
    check(Math.abs(at30 - 30) <= 0.5, `the arrow dragged to 30° sets the azimuth ${at30}`);
    const at150 = await turnTo(page, 2, 150);
    check(Math.abs(at150 - 150) <= 0.5, `the arrow dragged to 150° sets the azimuth ${at150}`);
    await settled(page, opened);

    // A cell between the two sites, away from the markers.
    const mapBox = await (await page.$('#carte')).boundingBox();
    await page.mouse.click(mapBox.x + mapBox.width * 0.3, mapBox.y + mapBox.height * 0.7);
    await page.waitForSelector('#cellule-table tbody tr', {timeout: WAIT_MS});
    await page.waitForFunction(() => !document.querySelector('#section-cellule').hidden);
    await page.waitForFunction(() => document.querySelectorAll('#cellule-table thead th').length === 3);
    await page.screenshot({path: path.join(work, 'planificateur-cellule.png')});
    const {rows: shown, best} = await cellTable(page);
    check(cells.last !== null, 'the cell answered');
    if (cells.last) {
      const sent = cells.last.asked;
      const point = sent.point;
      const mobile = cells.last.answer.mobile ||
                     point.concat(point.length === 2 ? [etat.options.z] : []).map(String).join(',');
      fs.writeFileSync(path.join(folder, 'changed.txt'), antennesText(sent.sites));
      const typed = ['points', 'changed.txt', '--mobile', mobile];
      const rows = execFileSync(couverture, typed, {cwd: folder, stdio: ['ignore', 'pipe', 'pipe']}).toString().trim().split(/\r?\n/);
      check(sent.sites[1].azimut === at150, 'the cell asked with the turned azimuth');
      check(JSON.stringify(shown) === JSON.stringify(rows),
            `the cell's rows are couverture points' for --mobile ${mobile}:\n${shown.join('\n')}\nagainst\n${rows.join('\n')}`);
      const chosen = execFileSync(couverture, typed.concat(['--meilleure']), {cwd: folder, stdio: ['ignore', 'pipe', 'pipe']})
        .toString().trim().split(/\r?\n/).pop();
      check(best >= 0 && shown[1 + best] === chosen, `the best row marked: ${best} ${chosen}`);
    }

    // Undo puts the azimuth back; redo turns it again; a new change after
    // an undo leaves nothing to redo.
    await page.evaluate(() => document.activeElement && document.activeElement.blur());
    await page.keyboard.press('Control+z');
    check(Number(await fieldValue(page, 'champ-azimut')) === at30, 'Ctrl-Z puts the azimuth back');
    await page.keyboard.press('Control+y');
    check(Number(await fieldValue(page, 'champ-azimut')) === at150, 'Ctrl-Y turns it again');
    await page.keyboard.press('Control+z');
    await page.fill('#champ-tilt', '-4');
    await page.press('#champ-tilt', 'Enter');
    await page.evaluate(() => document.activeElement && document.activeElement.blur());
    await page.keyboard.press('Control+y');
    check(Number(await fieldValue(page, 'champ-azimut')) === at30 && (await fieldValue(page, 'champ-tilt')) === '-4' &&
          await page.$eval('#refaire', (b) => b.disabled),
          'after an undo, a new change leaves nothing to redo: azimuth ' + (await fieldValue(page, 'champ-azimut')));
    await settled(page, opened);

    // The first site switched off: sent switched off, its number kept, out
    // of the map and of the cell's rows.
    await page.selectOption('#site-choix', '0');
    const before3 = await mapPicture(page);
    await page.click('#site-actif');
    await waitForNewMap(page, before3);
    await settled(page, opened);
    await page.waitForFunction(() => document.querySelectorAll('#cellule-table thead th').length === 2,
                               null, {timeout: WAIT_MS}).catch(() => {});
    const left = (await cellTable(page)).rows.length - 1;
    const asked = lastFull(opened).body;
    check(left === 1 && asked.sites.length === 2 && asked.sites[0].actif === false &&
          asked.sites[1].actif === true && cells.last.asked.sites[0].actif === false,
          `the switched-off site sent switched off and left out: ${left} row, ${asked.sites.length} sites asked`);
    check(JSON.stringify(asked.options.zone) === JSON.stringify(etat.options.zone),
          'the view stays put when a site is switched off');
    check(await page.$eval('[data-site="1"]', (e) => e.classList.contains('eteint')) &&
          await page.$eval('#site-etat', (e) => !e.hidden) &&
          (await page.$eval('#site-choix option', (o) => o.textContent)).includes('éteint'),
          "the switched-off site plain to see: its marker, its panel, its name in the list");
    if (downloads) {
      const {text} = await downloadOf(page, 'antennes');
      const lines = antennesLines(text);
      if (lines.length === 2 && lines[0][10] === 'eteinte') {
        check(lines[1].length === 10, 'the switched-off site downloaded with "eteinte", the other without');
        fs.writeFileSync(path.join(folder, 'relu.txt'), text);
        const again = await startServer(folder, 'relu.txt', ['--pas', '0.05', '--fils', '2']);
        others.push(again.server);
        const reread = await openPage(context, again.url);
        check(reread.etat.sites.length === 2 && reread.etat.sites[0].actif === false &&
              await reread.page.$eval('[data-site="1"]', (e) => e.classList.contains('eteint')) &&
              !(await reread.page.$eval('[data-site="2"]', (e) => e.classList.contains('eteint'))),
              'the downloaded ANTENNES read back: site 1 switched off, site 2 on, numbers kept');
        await reread.page.close();
      } else {
        skip('a switched-off site read back: the downloaded ANTENNES has no "eteinte" yet: ' + JSON.stringify(lines));
      }
    }

    // A reload keeps the edits and the undo history.
    const kept = {x: await fieldValue(page, 'champ-x'), tilt: null};
    await page.selectOption('#site-choix', '1');
    kept.tilt = await fieldValue(page, 'champ-tilt');
    await page.reload();
    await page.waitForSelector('body[data-pret="1"]', {timeout: WAIT_MS});
    await settled(page, opened);
    await page.selectOption('#site-choix', '0');
    const backX = await fieldValue(page, 'champ-x');
    const backOff = await page.$eval('[data-site="1"]', (e) => e.classList.contains('eteint'));
    await page.selectOption('#site-choix', '1');
    check(backX === kept.x && backOff && (await fieldValue(page, 'champ-tilt')) === kept.tilt &&
          !(await page.$eval('#annuler', (b) => b.disabled)),
          `a reload keeps the edits (x ${backX}, site 1 off, tilt ${kept.tilt}) and the undo`);
    await page.evaluate(() => document.activeElement && document.activeElement.blur());
    await page.keyboard.press('Control+z');
    await settled(page, opened);
    check(!(await page.$eval('[data-site="1"]', (e) => e.classList.contains('eteint'))),
          'after the reload, Ctrl-Z switches the site back on');

    // Every plane model from the page's list, each map drawn with it.
    const offered = await page.$$eval('#option-modele option', (o) => o.map((e) => e.value));
    const expected = etat.modeles ? etat.modeles.filter((m) => !m.terrain).map((m) => m.nom) : PLANE_MODELS;
    check(JSON.stringify(offered) === JSON.stringify(expected),
          'the plane models offered: ' + offered.join(' '));
    for (const model of offered) {
      if (model === (await fieldValue(page, 'option-modele'))) continue;
      const count = opened.maps.length;
      const answers = () => opened.maps.slice(count).filter((m) => m.body.options.modele === model);
      await page.selectOption('#option-modele', model);
      await until(() => answers().length === 2 || answers().some((m) => m.status !== 200));
      await settled(page, opened);
      const command = await fieldValue(page, 'commande');
      check(answers().length === 2 && answers().every((m) => m.status === 200) &&
            (model === 'espace-libre' || command.includes('--modele ' + model)),
            `the model ${model} chosen from the page: ${answers().map((m) => m.status)}, ${command.slice(0, 90)} ` +
            await message(page));
    }

    // Two tabs of one browser changing their maps at once: each ends with
    // its own full map, or says that another page's map took its place.
    const second = await opened.context.newPage();
    const secondWatch = watchPosts(second);
    secondWatch.first = new Set(opened.ids);
    await second.goto(url);
    await second.waitForSelector('body[data-pret="1"]', {timeout: WAIT_MS});
    await settled(second, secondWatch);
    await Promise.all([page.fill('#option-seuil', '-95').then(() => page.press('#option-seuil', 'Enter')),
                       second.fill('#option-seuil', '-90').then(() => second.press('#option-seuil', 'Enter'))]);
    for (const [tab, watch, seuil] of [[page, opened, -95], [second, secondWatch, -90]]) {
      await settled(tab, watch);
      const full = watch.maps.filter((m) => m.body.apercu === 1 && m.body.options.seuil === seuil);
      // Each tab's map cancels only that tab's older maps: neither is refused.
      check(full.some((m) => m.status === 200),
            `the tab at ${seuil} dBm has its map, not cancelled by the other tab's: ` +
            full.map((m) => m.status).join(' ') + ' ' + (await message(tab)));
    }
    check(secondWatch.ids.length > 0 && secondWatch.ids.every((id) => PAGE_ID.test(id) && !secondWatch.first.has(id)),
          'the second tab posts with an X-Page of its own');
    await second.close();

    // A site removed: the view stays put.
    await page.selectOption('#site-choix', '1');
    const removing = opened.maps.length;
    await page.click('#site-supprimer');
    await until(() => opened.maps.slice(removing).some((m) => m.body.apercu === 1));
    await settled(page, opened);
    const afterRemoval = lastFull(opened);
    check(afterRemoval.body.sites.length === 1 && (await page.$$('[data-site]')).length === 1 &&
          JSON.stringify(afterRemoval.body.options.zone) === JSON.stringify(etat.options.zone),
          'the view stays put when a site is removed: ' + JSON.stringify(afterRemoval.body.options.zone));

    // Leaving with edits not downloaded asks first.
    let asks = false;
    page.on('dialog', (d) => {
      asks = asks || d.type() === 'beforeunload';
      d.accept().catch(() => {});
    });
    checkClean(opened, 'on the plane');
    await page.close({runBeforeUnload: true});
    for (let k = 0; k < 50 && !asks; ++k) await new Promise((r) => setTimeout(r, 100));
    check(asks, 'leaving with edits not downloaded asks first');
  } finally {
    for (const s of others) s.kill('SIGTERM');
    server.kill('SIGTERM');
    fs.rmSync(folder, {recursive: true, force: true});
  }
}

// The shipped relief sample under ITM, on latitudes and longitudes: the
// relief under the map, a cell's three rows those of points on the same
// ground, its profile, the pointer's latitude and longitude; the mast of
// sites 1 and 2 dragged whole, then one of them alone; the view zoomed out
// past the ground and a site dragged past its edge.
async function onTheRelief(context) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'planificateur-'));
  for (const name of ['exemple.txt', 'relief.tif', 'sites_terrain.txt'])
    fs.copyFileSync(path.join(source, 'data', name), path.join(folder, name));
  const ground = ['--terrain', 'relief.tif', '--modele', 'itm'];
  const {server, url} = await startServer(folder, 'sites_terrain.txt',
                                          ['--geo', '--pas', '0.25', '--z', '0.0015'].concat(ground));
  try {
    const opened = await openPage(context, url);
    const {page, etat} = opened;
    const cells = watchCells(page);
    const markers = await page.$$eval('[data-site]', (m) => m.map((e) => e.dataset.site));
    check(JSON.stringify(markers) === '["1 2","3"]', 'relief: a marker for the mast of sites 1 and 2, one for 3: ' +
          JSON.stringify(markers));
    if ((await page.$$('img.relief')).length === 1) check(true, 'relief: the hillshade under the map');
    else skip('relief: /api/carte gives no "relief" yet');
    const warnings = lastFull(opened).answer.avertissements;
    if (warnings === undefined) {
      skip('relief: /api/carte gives no "avertissements" yet');
    } else {
      const listed = await page.$$eval('#avertissements li', (l) => l.map((e) => e.textContent));
      check(JSON.stringify(listed) === JSON.stringify(warnings) && warnings.length > 0,
            'relief: ITM\'s warnings shown with the summary: ' + JSON.stringify(listed));
    }
    // Mode 12 (the start's) reads the time and the situations, not the places.
    const used = await page.$$eval('#itm-champs input[data-employe]', (l) => l.map((e) => e.id + '=' + e.dataset.employe));
    check(used.includes('itm-temps=1') && used.includes('itm-situations=1') && used.includes('itm-lieux=0') &&
          await page.$eval('label[for="itm-lieux"]', (l) => l.classList.contains('inemploye')),
          'relief: ITM\'s fields say which ones mode 12 reads: ' + used.join(' '));
    // Mode 3 reads all three; undone after.
    await type(page, 'itm-variabilite', '3');
    await settled(page, opened);
    const used3 = await page.$$eval('#itm-champs input[data-employe]', (l) => l.map((e) => e.id + '=' + e.dataset.employe));
    check(['itm-temps=1', 'itm-lieux=1', 'itm-situations=1'].every((u) => used3.includes(u)) &&
          lastFull(opened).status === 200 && lastFull(opened).body.options.itm.variabilite === 3,
          'relief: mode 3 reads the time, the places and the situations: ' + used3.join(' '));
    await page.evaluate(() => document.activeElement && document.activeElement.blur());
    await page.keyboard.press('Control+z');
    await settled(page, opened);

    const mapBox = await (await page.$('#carte')).boundingBox();
    const at = [mapBox.x + mapBox.width * 0.4, mapBox.y + mapBox.height * 0.5];
    await page.mouse.move(at[0], at[1]);
    await page.mouse.click(at[0], at[1]);
    await page.waitForSelector('#cellule-table tbody tr', {timeout: WAIT_MS});
    await page.waitForFunction(() => {
      const img = document.querySelector('#cellule-profil');
      return img.complete && img.naturalWidth > 0 && document.querySelector('.position').textContent.includes('sol');
    }, null, {timeout: WAIT_MS}).catch(() => {});
    await page.screenshot({path: path.join(work, 'planificateur-relief.png')});
    const {rows: shown, best} = await cellTable(page);
    check(cells.last !== null && shown.length === 4, 'relief: the cell answered, a row an antenna');
    if (cells.last) {
      const sent = cells.last.asked;
      fs.writeFileSync(path.join(folder, 'changed.txt'), antennesText(sent.sites));
      // The frame's sites: in latitude and longitude once the server gives
      // them so (its "repere"), else in km of the frame of the first site.
      const geo = etat.repere && etat.repere.coordonnees === 'geo';
      const mobile = cells.last.answer.mobile || sent.point.map(String).join(',');
      const typed = ['points', 'changed.txt', '--mobile', mobile]
        .concat(geo ? ['--geo'] : ['--origine', '45.2333,5.0917']).concat(ground);
      const rows = execFileSync(couverture, typed, {cwd: folder, stdio: ['ignore', 'pipe', 'pipe']}).toString().trim().split(/\r?\n/);
      check(JSON.stringify(shown) === JSON.stringify(rows),
            `relief: the cell's rows are couverture points' for --mobile ${mobile}:\n${shown.join('\n')}\n` +
            `against\n${rows.join('\n')}`);
      const profile = cells.last.answer.profil;
      if (profile === undefined) {
        skip('relief: /api/cellule has no "profil" yet');
      } else {
        const drawn = await page.$eval('#cellule-profil', (img) => img.naturalWidth > 0);
        check(drawn, 'relief: the profile drawn from its SVG');
        // Its title names the best row's antenna, distance and power.
        const title = /<text[^>]*>([^<]*)<\/text>/.exec(profile)[1];
        const head = shown[0].split(','), row = shown[1 + best].split(',');
        const field = (name) => row[head.indexOf(name)];
        const named = /antenne (\d+) .* ([\d.]+) km,.* puissance (-?[\d.]+) dBm/.exec(title);
        check(named && named[1] === field('antenne') && Number(named[2]) === Number(field('distance_km')),
              `relief: the profile's title names the best row's antenna and distance: "${title}" against ${row.join(',')}`);
        // Its power is the row's when the profile is drawn with the row's model.
        if (!/itm/i.test(title)) skip(`relief: the server draws the profile with another model than the row's (itm): ${title}`);
        else check(named && named[3] === field('puissance_dBm'), `relief: the profile's power is the best row's: "${title}"`);
        // Its smallest text, as displayed.
        const smallest = Math.min(...[...profile.matchAll(/font-size="([\d.]+)"/g)].map((m) => Number(m[1])));
        const scale = await page.$eval('#cellule-profil', (img) => img.getBoundingClientRect().width / img.naturalWidth);
        check(smallest * scale >= 11, `relief: the profile's text is ${(smallest * scale).toFixed(1)} px or more as shown`);
        await page.click('#cellule-profil');
        const larger = await page.$eval('#profil-grand', (d) => d.open &&
          d.querySelector('img').getBoundingClientRect().width);
        await page.screenshot({path: path.join(work, 'planificateur-profil.png')});
        const shownWidth = await page.$eval('#cellule-profil', (img) => img.getBoundingClientRect().width);
        check(larger > shownWidth, `relief: a click shows the profile larger: ${larger} px against ${shownWidth}`);
        await page.mouse.click(5, 5);
        await page.waitForFunction(() => !document.querySelector('#profil-grand').open, null, {timeout: WAIT_MS});
      }
      // puissance_dBm in sight within the panel, with no scrolling across.
      const fits = await page.$eval('#cellule-table tr[data-champ="puissance_dBm"]', (tr) => {
        const panel = document.querySelector('#panneau').getBoundingClientRect();
        const last = tr.cells[tr.cells.length - 1].getBoundingClientRect();
        return last.right <= panel.right && tr.cells[0].getBoundingClientRect().left >= panel.left;
      });
      check(fits, 'relief: the cell\'s puissance_dBm in the panel at 1280 x 800 without scrolling');
    }
    const title = await page.$eval('#cellule-titre', (e) => e.textContent);
    await (await page.$('#section-cellule')).screenshot({path: path.join(work, 'planificateur-relief-cellule.png')});
    check(/km/.test(title) && !/\.\d{6}/.test(title),
          'relief: the cell\'s title gives its km and coordinates to the metre: ' + title);
    const readout = await page.$eval('.position', (e) => e.textContent);
    check(/°.*sol/.test(readout), 'relief: the pointer\'s latitude, longitude and ground: ' + readout);
    // The pattern's name whole.
    const name = await page.$eval('.nom-diagramme', (e) => ({text: e.textContent, cut: e.scrollWidth > e.clientWidth}));
    const pattern = etat.diagrammes.exemple.find((d) => d.numero === etat.sites[0].numero);
    check(name.text === pattern.nom && !name.cut, 'relief: the pattern\'s name not cut: ' + name.text);
    await page.click('#copier-commande');
    const copied = await page.evaluate(() => navigator.clipboard.readText()).catch((e) => 'illisible : ' + e.message);
    check(/copiée/.test(await page.$eval('#copier-commande', (b) => b.textContent)) &&
          copied === (await fieldValue(page, 'commande')),
          '"Copier la commande" copies the command and says so: ' + copied.slice(0, 60));

    // The mast dragged whole: both sectors move.
    const siteAt = async (i) => {
      await page.selectOption('#site-choix', String(i));
      return [await fieldValue(page, 'champ-x'), await fieldValue(page, 'champ-y')].join(',');
    };
    const mast0 = [await siteAt(0), await siteAt(1)];
    let from = await centre(page, '[data-site="1 2"]');
    await drag(page, from, [from[0] + 60, from[1] + 40]);
    await page.waitForFunction(() => document.querySelectorAll('[data-site]').length === 2 &&
      document.querySelector('[data-site="1 2"]'), null, {timeout: WAIT_MS});
    await settled(page, opened);
    const mast1 = [await siteAt(0), await siteAt(1)];
    check(mast1[0] === mast1[1] && mast1[0] !== mast0[0], `relief: the mast dragged whole: ${mast0} to ${mast1}`);
    // With Alt held, the chosen sector (site 2) alone.
    await page.selectOption('#site-choix', '1');
    from = await centre(page, '[data-site="1 2"]');
    await drag(page, from, [from[0] - 50, from[1] + 30], 'Alt');
    await page.waitForFunction(() => document.querySelectorAll('[data-site]').length === 3, null, {timeout: WAIT_MS});
    await settled(page, opened);
    const mast2 = [await siteAt(0), await siteAt(1)];
    check(mast2[0] === mast1[0] && mast2[1] !== mast1[1], `relief: Alt drags one sector apart: ${mast2}`);

    // "−" past the ground: each view clipped to it, never refused.
    for (let k = 0; k < 3; ++k) {
      const count = opened.maps.length;
      await page.click('.leaflet-control-zoom-out');
      // The full map of the new view, or a refusal.
      await until(() => opened.maps.slice(count).some((m) => m.body.apercu === 1 || m.status !== 200));
      await settled(page, opened);
    }
    await page.screenshot({path: path.join(work, 'planificateur-relief-loin.png')});
    const far = lastFull(opened);
    const t = etat.terrain.zone, z = far.body.options.zone;
    const refusals = opened.maps.filter((m) => m.status !== 200 && m.status !== 409);
    check(z[0] >= t[0] && z[1] <= t[1] && z[2] >= t[2] && z[3] <= t[3] && (await message(page)) === '',
          `relief: zoomed out past the ground, the map's zone ${JSON.stringify(z)} within ${JSON.stringify(t)}` +
          ` (${refusals.length} refusals retried) ${await message(page)}`);
    // Site 3 dragged past the ground's east edge: kept on it, the map drawn.
    from = await centre(page, '[data-site="3"]');
    const edge = mapBox.x + mapBox.width - 5;
    const before = opened.maps.length;
    await drag(page, from, [edge, from[1]]);
    await settled(page, opened);
    await page.selectOption('#site-choix', '2');
    const dropped = lastFull(opened);
    check(dropped && opened.maps.length > before && (await message(page)) === '' &&
          dropped.body.sites[2].x !== etat.sites[2].x,
          `relief: site 3 dragged past the ground's edge, kept on it: ${await fieldValue(page, 'champ-x')}, ` +
          `${await fieldValue(page, 'champ-y')} ${await message(page)}`);
    checkClean(opened, 'on the relief');
    await page.close();
  } finally {
    server.kill('SIGTERM');
    fs.rmSync(folder, {recursive: true, force: true});
  }
}

function startMock() {
  const mock = spawn(python || 'python3', [path.join(source, 'tests', 'browser', 'mock_api.py'), source],
                     {stdio: ['ignore', 'pipe', 'inherit']});
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('no line from mock_api.py')), WAIT_MS);
    let text = '';
    mock.stdout.on('data', (chunk) => {
      text += chunk;
      const found = /(http:\/\/127\.0\.0\.1:\d+\/)/.exec(text);
      if (found) {
        clearTimeout(timer);
        resolve({server: mock, url: found[1]});
      }
    });
    mock.on('exit', (status) => reject(new Error('mock_api.py ended: ' + status)));
  });
}

// Types a value into a field and commits it as a user would.
async function type(page, id, value) {
  await page.fill('#' + id, value);
  await page.press('#' + id, 'Enter');
}

// The page against mock_api.py (its answers are in its docstring).
async function againstTheMock(context) {
  const {server, url} = await startMock();
  try {
    const page = await context.newPage();
    const problems = [];
    page.on('pageerror', (e) => problems.push(e.message));
    const watched = watchPosts(page);
    const {maps, ids} = watched;
    // The order of the maps' requests, answers and pictures shown.
    const order = [];
    page.on('request', (r) => {
      if (r.url().endsWith('/api/carte')) order.push('ask ' + JSON.parse(r.postData()).apercu);
    });
    page.on('response', (r) => {
      if (r.url().endsWith('/api/carte')) order.push('answer ' + JSON.parse(r.request().postData()).apercu);
    });
    await page.exposeFunction('shownPicture', (width) => order.push('show ' + width));
    await page.addInitScript(() => {
      new MutationObserver((changes) => {
        for (const c of changes) for (const n of c.addedNodes) {
          if (n.tagName === 'IMG' && n.classList.contains('couverture')) {
            const told = () => window.shownPicture(n.naturalWidth);
            if (n.complete) told(); else n.addEventListener('load', told);
          }
        }
      }).observe(document, {childList: true, subtree: true});
    });
    await page.goto(url);
    await page.waitForSelector('body[data-pret="1"]', {timeout: WAIT_MS});
    await waitForNewMap(page, null);
    await settled(page, watched);
    const etat = await page.evaluate(() => fetch('/api/etat').then((r) => r.json()));
    // The start's zone and step: 16.54 km at 0.1 km, 166 cells across;
    // the preview's at 0.4 km, 42.
    check(JSON.stringify(order) === JSON.stringify(['ask 4', 'answer 4', 'show 42', 'ask 1', 'answer 1', 'show 166']),
          'mock: the preview asked and shown first, then the full map in its place: ' + order.join(', '));
    // A site the server gives switched off: shown so, under its number, and
    // sent switched off.
    check(await page.$eval('[data-site="3"]', (e) => e.classList.contains('eteint')) &&
          (await page.$$eval('#site-choix option', (o) => o.map((e) => e.textContent))).join('|') ===
            'site 1|site 2|site 3 (éteint)' &&
          JSON.stringify(lastFull({maps}).body.sites.map((x) => x.actif)) === '[true,true,false]',
          'mock: a site read switched off stays so under its number');
    check(JSON.stringify(await page.$$eval('#avertissements li', (l) => l.map((e) => e.textContent))) ===
          JSON.stringify(lastFull({maps}).answer.avertissements), 'mock: the warnings shown with the summary');
    const offered = await page.$$eval('#option-modele option', (o) => o.map((e) => e.value));
    check(JSON.stringify(offered) === JSON.stringify(etat.modeles.map((m) => m.nom)),
          'mock: the models offered are the server\'s: ' + offered.join(' '));
    for (const model of ['cost231', 'cost231-metropole', 'deux-rayons']) {
      await page.selectOption('#option-modele', model);
      await settled(page, watched);
      check(lastFull({maps}).body.options.modele === model, 'mock: ' + model + ' chosen from the page');
    }

    // A bound of the server's: the page refuses beyond it, asking nothing.
    const asked = maps.length;
    await type(page, 'champ-azimut', '400');
    check(await page.$eval('#champ-azimut', (e) => e.classList.contains('faux')) &&
          /0 à 360/.test(await message(page)) && maps.length === asked,
          'mock: an azimuth beyond the server\'s bounds refused on the page: ' + await message(page));

    // A refusal's field marked; the map, the command and the downloads
    // stay those of the map shown.
    const shownBefore = lastFull({maps});
    const picture = await mapPicture(page);
    await type(page, 'option-seuil', '5');
    await settled(page, watched);
    check(await page.$eval('#option-seuil', (e) => e.classList.contains('faux')) &&
          (await mapPicture(page)) === picture, 'mock: the refused field marked, the map kept');
    check((await fieldValue(page, 'commande')) === shownBefore.answer.commande,
          'mock: the command shown is the map shown\'s: ' + await fieldValue(page, 'commande'));
    const {body} = await downloadOf(page, 'antennes');
    check(JSON.stringify(body.options) === JSON.stringify(shownBefore.body.options) &&
          JSON.stringify(body.sites) === JSON.stringify(shownBefore.body.sites),
          'mock: after a failed redraw, the download asks the map shown: ' + JSON.stringify(body.options));

    // Another page's newer map took this one's place: the page says so,
    // and its preview gives way to the last full map again.
    await type(page, 'option-seuil', '-101');
    await settled(page, watched);
    check(/annulée/.test(await message(page)), 'mock: a map cancelled by another page said: ' + await message(page));
    const previewed = maps.filter((m) => m.body.options.seuil === -101 && m.body.apercu === PREVIEW && m.status === 200);
    check(previewed.length === 1 && (await mapPicture(page)) === 'data:image/png;base64,' + shownBefore.answer.png,
          'mock: after the cancelled full map, the last full map on screen again, not the preview');

    // A long download: the button busy, a cancel that ends it.
    await page.click('#telecharger-geotiff');
    const busy = await page.$eval('#telecharger-geotiff', (b) => b.getAttribute('aria-busy')) === 'true' &&
                 await page.$eval('#telecharger-annuler', (b) => !b.hidden);
    await page.screenshot({path: path.join(work, 'planificateur-telechargement.png')});
    await page.click('#telecharger-annuler');
    check(busy && await page.$eval('#telecharger-geotiff', (b) => b.getAttribute('aria-busy')) === 'false' &&
          /annulé/.test(await message(page)), 'mock: a long download shown busy, then cancelled');
    const left = await page.waitForFunction(() => fetch('/mock/abandons').then((r) => r.json())
      .then((a) => a.abandons === 1), null, {timeout: WAIT_MS, polling: 100}).then(() => true, () => false);
    check(left, 'mock: the cancelled download\'s request ended at the server');
    check(new Set(ids).size === 1 && PAGE_ID.test(ids[0]), 'mock: every POST with one X-Page');
    check(problems.length === 0, 'mock: no error in the page ' + problems.join(' | '));
    await page.close();
  } finally {
    server.kill('SIGTERM');
  }
}

main().then((status) => process.exit(status), (error) => {
  console.error('browser: ' + (error && error.stack || error));
  process.exit(1);
});
