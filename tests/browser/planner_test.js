#!/usr/bin/env node
// The planner's page in Debian's chromium, headless, against the real
// couverture serve on a free port: the page loads with its key and makes
// no request beyond this machine; dragging a site changes the map and the
// saved ANTENNES holds its new place; after its azimuth is turned, a
// clicked cell's rows are couverture points' for that mobile; undo and
// redo; then on the shipped relief sample under ITM, the hillshade, a
// cell's rows against points on the same ground, its profile and the
// pointer's latitude and longitude.  What needs a part of the API this
// server lacks is skipped, with its reason.
//
// usage: planner_test.js COUVERTURE SOURCE_FOLDER WORK_FOLDER CHROMIUM
// (WORK_FOLDER holds node_modules/playwright-core; the screenshots go there)
'use strict';

const {spawn, execFileSync} = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const [couverture, source, work, chromiumPath] = process.argv.slice(2).map((a, i) => (i < 3 ? path.resolve(a) : a));
const {chromium} = require(path.join(work, 'node_modules', 'playwright-core'));

const failures = [];
const skipped = [];
function check(ok, what) {
  if (!ok) failures.push(what);
  console.log((ok ? 'ok   ' : 'FAIL ') + what);
}
function skip(what) {
  skipped.push(what);
  console.log('skip ' + what);
}

// Two sites on the plane, on the sample's patterns (its 4 antennas).
const SITES = '0 0 0.03 0 -2 900 20 3 exemple 1\n1.5 -1 0.03 120 -2 900 20 3 exemple 2\n';
const FIELDS = ['x', 'y', 'z', 'azimut', 'tilt', 'frequence', 'puissance', 'perte', 'fichier', 'numero'];
const LINE = /^Page de planification : (http:\/\/127\.0\.0\.1:\d+\/) \(Ctrl-C pour arreter\)$/m;
// Everything waits at most this long: a map takes well under a second here.
const WAIT_MS = 30000;

function antennesText(sites) {
  return sites.map((s) => FIELDS.map((f) => String(s[f])).join(' ') + '\n').join('');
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

// A page of its own, every request beyond this machine refused and kept,
// and the errors it shows.
async function openPage(browser, url) {
  const context = await browser.newContext({viewport: {width: 1280, height: 800}, acceptDownloads: true});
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
  page.on('pageerror', (e) => problems.push('page: ' + e.message));
  page.on('console', (m) => {
    // A 4xx the page reads and answers is no fault of the page's.
    if (m.type() === 'error' && !m.text().startsWith('Failed to load resource'))
      problems.push('console: ' + m.text());
  });
  await page.goto(url);
  await page.waitForSelector('body[data-pret="1"]', {timeout: WAIT_MS});
  await waitForNewMap(page, null);
  const etat = await page.evaluate(() => fetch('/api/etat').then((r) => r.json()));
  return {page, outside, problems, etat};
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
}

async function main() {
  const args = process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [];
  const browser = await chromium.launch({executablePath: chromiumPath, headless: true,
                                         args: args.concat(['--no-proxy-server'])});
  try {
    await onThePlane(browser);
    await onTheRelief(browser);
  } finally {
    await browser.close();
  }
  if (skipped.length) console.log(`skipped (the server lacks them): ${skipped.length}`);
  console.log(failures.length ? `browser: ${failures.length} failed` : 'browser: ok');
  return failures.length ? 1 : 0;
}

async function onThePlane(browser) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'planificateur-'));
  fs.copyFileSync(path.join(source, 'data', 'exemple.txt'), path.join(folder, 'exemple.txt'));
  fs.writeFileSync(path.join(folder, 'sites.txt'), SITES);
  const {server, url} = await startServer(folder, 'sites.txt', ['--pas', '0.05', '--fils', '2']);
  try {
    const opened = await openPage(browser, url);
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
    const marker = await page.$('[data-site="1"]');
    const box = await marker.boundingBox();
    const cx = box.x + box.width / 2, cy = box.y + box.height / 2;
    // The two sites lie 1.5 km apart in x: the map's km a pixel.
    const other = await (await page.$('[data-site="2"]')).boundingBox();
    const kmPerPixel = 1.5 / (other.x - box.x);
    await page.mouse.move(cx, cy);
    await page.mouse.down();
    for (let k = 1; k <= 10; ++k) await page.mouse.move(cx + 8 * k, cy - 5 * k);
    await page.mouse.up();
    await page.waitForFunction((x) => document.querySelector('#champ-x').value !== x, String(x0),
                               {timeout: WAIT_MS});
    await waitForNewMap(page, before);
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

    const downloaded = await page.evaluate(async (body) => {
      const r = await fetch('/api/telecharger', {method: 'POST', headers: {'Content-Type': 'application/json'},
                                                 body: JSON.stringify(body)});
      return r.status;
    }, {sites: [], format: 'antennes'});
    if (downloaded === 404) {
      skip('the saved ANTENNES: no /api/telecharger yet');
    } else {
      const [download] = await Promise.all([page.waitForEvent('download', {timeout: WAIT_MS}),
                                            page.click('#telecharger-antennes')]);
      const saved = fs.readFileSync(await download.path(), 'utf8');
      const first = saved.split('\n').find((l) => /^\s*[-0-9]/.test(l)).trim().split(/\s+/);
      check(download.suggestedFilename() === 'sites.txt', 'the ANTENNES saved as ' + download.suggestedFilename());
      check(Number(first[0]) === x1 && Number(first[1]) === y1,
            `the saved ANTENNES holds the new place: ${first.join(' ')} against ${x1} ${y1}`);
    }

    // Turn the second site's azimuth to the east: its arrow's tip dragged
    // to the right of the site.
    await page.selectOption('#site-choix', '1');
    const azimuth0 = await fieldValue(page, 'champ-azimut');
    const site2 = await (await page.$('[data-site="2"]')).boundingBox();
    const tip = await (await page.$('[data-pointe="2"]')).boundingBox();
    const sx = site2.x + site2.width / 2, sy = site2.y + site2.height / 2;
    const before2 = await mapPicture(page);
    await page.mouse.move(tip.x + tip.width / 2, tip.y + tip.height / 2);
    await page.mouse.down();
    for (let k = 1; k <= 10; ++k) {
      const t = (120 + (90 - 120) * k / 10) * Math.PI / 180;
      await page.mouse.move(sx + 60 * Math.sin(t), sy - 60 * Math.cos(t));
    }
    await page.mouse.up();
    await page.waitForFunction((a) => document.querySelector('#champ-azimut').value !== a, azimuth0,
                               {timeout: WAIT_MS});
    await waitForNewMap(page, before2);
    const azimuth1 = Number(await fieldValue(page, 'champ-azimut'));
    const turned = await (await page.$('[data-pointe="2"]')).boundingBox();
    const seen = (Math.atan2(turned.x + turned.width / 2 - sx, sy - turned.y - turned.height / 2) *
                  180 / Math.PI + 360) % 360;
    check(azimuth1 > 60 && azimuth1 < 100 && Math.abs(azimuth1 - seen) < 1.5,
          `the azimuth turned from ${azimuth0} to ${azimuth1}, where its arrow points (${seen})`);

    // A cell between the two sites, away from the markers.
    const mapBox = await (await page.$('#carte')).boundingBox();
    await page.mouse.click(mapBox.x + mapBox.width * 0.3, mapBox.y + mapBox.height * 0.7);
    await page.waitForSelector('#cellule-table tbody tr', {timeout: WAIT_MS});
    await page.waitForFunction(() => !document.querySelector('#section-cellule').hidden);
    await page.screenshot({path: path.join(work, 'planificateur-cellule.png')});
    const shown = await page.$$eval('#cellule-table tr', (rows) => rows.map(
      (r) => [...r.children].map((c) => c.textContent).join(',')));
    const best = await page.$$eval('#cellule-table tbody tr', (rows) => rows.findIndex(
      (r) => r.classList.contains('meilleure')));
    check(cells.last !== null, 'the cell answered');
    if (cells.last) {
      const sent = cells.last.asked;
      const point = sent.point;
      const mobile = cells.last.answer.mobile ||
                     point.concat(point.length === 2 ? [etat.options.z] : []).map(String).join(',');
      fs.writeFileSync(path.join(folder, 'changed.txt'), antennesText(sent.sites));
      const typed = ['points', 'changed.txt', '--mobile', mobile];
      const rows = execFileSync(couverture, typed, {cwd: folder, stdio: ['ignore', 'pipe', 'pipe']}).toString().trim().split(/\r?\n/);
      check(sent.sites[1].azimut === azimuth1, 'the cell asked with the turned azimuth');
      check(JSON.stringify(shown) === JSON.stringify(rows),
            `the cell's rows are couverture points' for --mobile ${mobile}:\n${shown.join('\n')}\nagainst\n${rows.join('\n')}`);
      const chosen = execFileSync(couverture, typed.concat(['--meilleure']), {cwd: folder, stdio: ['ignore', 'pipe', 'pipe']})
        .toString().trim().split(/\r?\n/).pop();
      check(best >= 0 && shown[1 + best] === chosen, `the best row marked: ${best} ${chosen}`);
      if (cells.last.answer.profil === undefined) skip('the profile picture: /api/cellule has no "profil" yet');
    }

    // Undo puts the azimuth back; redo turns it again.
    await page.evaluate(() => document.activeElement && document.activeElement.blur());
    await page.keyboard.press('Control+z');
    check(Number(await fieldValue(page, 'champ-azimut')) === Number(azimuth0), 'Ctrl-Z puts the azimuth back');
    await page.keyboard.press('Control+y');
    check(Number(await fieldValue(page, 'champ-azimut')) === azimuth1, 'Ctrl-Y turns it again');

    // A site switched off is left out of the map and of the cell's rows.
    await page.selectOption('#site-choix', '0');
    const before3 = await mapPicture(page);
    await page.click('#site-actif');
    await waitForNewMap(page, before3);
    await page.waitForFunction(() => document.querySelectorAll('#cellule-table tbody tr').length === 1,
                               null, {timeout: WAIT_MS}).catch(() => {});
    const left = await page.$$eval('#cellule-table tbody tr', (rows) => rows.length);
    check(left === 1 && cells.last && cells.last.asked.sites.length === 1 &&
          cells.last.asked.sites[0].azimut === azimuth1,
          `the switched-off site left out: ${left} row, ${cells.last && cells.last.asked.sites.length} site asked`);
    check(await page.$eval('[data-site="1"]', (e) => e.classList.contains('eteint')),
          "the switched-off site's marker dimmed");
    checkClean(opened, 'on the plane');
  } finally {
    server.kill('SIGTERM');
    fs.rmSync(folder, {recursive: true, force: true});
  }
}

// The shipped relief sample under ITM, on latitudes and longitudes: the
// relief under the map, a cell's three rows those of points on the same
// ground, its profile, the pointer's latitude and longitude.
async function onTheRelief(browser) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'planificateur-'));
  for (const name of ['exemple.txt', 'relief.tif', 'sites_terrain.txt'])
    fs.copyFileSync(path.join(source, 'data', name), path.join(folder, name));
  const ground = ['--terrain', 'relief.tif', '--modele', 'itm'];
  const {server, url} = await startServer(folder, 'sites_terrain.txt',
                                          ['--geo', '--pas', '0.25', '--z', '0.0015'].concat(ground));
  try {
    const opened = await openPage(browser, url);
    const {page, etat} = opened;
    const cells = watchCells(page);
    check((await page.$$('[data-site]')).length === 3, 'relief: a marker for each of the 3 sites');
    if ((await page.$$('img.relief')).length === 1) check(true, 'relief: the hillshade under the map');
    else skip('relief: /api/carte gives no "relief" yet');
    const mapBox = await (await page.$('#carte')).boundingBox();
    const at = [mapBox.x + mapBox.width * 0.4, mapBox.y + mapBox.height * 0.5];
    await page.mouse.move(at[0], at[1]);
    await page.mouse.click(at[0], at[1]);
    await page.waitForSelector('#cellule-table tbody tr', {timeout: WAIT_MS});
    await page.waitForTimeout(600);
    await page.screenshot({path: path.join(work, 'planificateur-relief.png')});
    const shown = await page.$$eval('#cellule-table tr', (rows) => rows.map(
      (r) => [...r.children].map((c) => c.textContent).join(',')));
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
      if (cells.last.answer.profil === undefined) {
        skip('relief: /api/cellule has no "profil" yet');
      } else {
        const drawn = await page.$eval('#cellule-profil', (img) => !img.hidden && img.naturalWidth > 0);
        check(drawn, 'relief: the profile drawn from its SVG');
      }
    }
    const title = await page.$eval('#cellule-titre', (e) => e.textContent);
    await (await page.$('#section-cellule')).screenshot({path: path.join(work, 'planificateur-relief-cellule.png')});
    check(/km/.test(title) && !/\.\d{6}/.test(title),
          'relief: the cell\'s title gives its km and coordinates to the metre: ' + title);
    const readout = await page.$eval('.position', (e) => e.textContent);
    const asked = await page.evaluate(() => fetch('/api/position', {
      method: 'POST', headers: {'Content-Type': 'application/json'}, body: JSON.stringify({km: [0, 0]}),
    }).then((r) => r.status));
    if (asked === 404) skip('relief: no /api/position yet for the pointer\'s latitude and longitude');
    else check(/°.*sol/.test(readout), 'relief: the pointer\'s latitude, longitude and ground: ' + readout);
    checkClean(opened, 'on the relief');
  } finally {
    server.kill('SIGTERM');
    fs.rmSync(folder, {recursive: true, force: true});
  }
}

main().then((status) => process.exit(status), (error) => {
  console.error('browser: ' + (error && error.stack || error));
  process.exit(1);
});
