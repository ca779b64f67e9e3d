#!/usr/bin/env node
// The README's picture of the planner (doc/planificateur.png): the
// shipped relief sample's three sites under ITM, on the real couverture
// serve, in Debian's chromium, with a cell clicked in the valley.
//
// usage: scripts/planificateur-capture.js [BUILD] [OUTPUT]
//   BUILD   the build folder (build/ by default), after
//           "ctest --test-dir BUILD -R browser.modules" installed playwright-core
//   OUTPUT  doc/planificateur.png by default
'use strict';

const {spawn} = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const root = path.resolve(__dirname, '..');
const build = path.resolve(process.argv[2] || path.join(root, 'build'));
const output = path.resolve(process.argv[3] || path.join(root, 'doc', 'planificateur.png'));
const {chromium} = require(path.join(build, 'tests', 'browser', 'node_modules', 'playwright-core'));
const WAIT_MS = 120000;
// Where the cell is clicked: a share of the map's width and height.
const CLICKED = [0.4, 0.5];

async function main() {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'planificateur-'));
  for (const name of ['exemple.txt', 'relief.tif', 'sites_terrain.txt'])
    fs.copyFileSync(path.join(root, 'data', name), path.join(folder, name));
  const server = spawn(path.join(build, 'src', 'couverture'),
                       ['serve', 'sites_terrain.txt', '--port', '0', '--geo', '--terrain', 'relief.tif',
                        '--modele', 'itm', '--arriere', 'azimut', '--z', '0.0015'],
                       {cwd: folder, stdio: ['ignore', 'pipe', 'inherit']});
  const url = await new Promise((resolve, reject) => {
    let text = '';
    server.stdout.on('data', (chunk) => {
      text += chunk;
      const found = /(http:\/\/127\.0\.0\.1:\d+\/)/.exec(text);
      if (found) resolve(found[1]);
    });
    server.on('exit', (status) => reject(new Error('couverture serve ended: ' + status)));
  });
  const args = process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [];
  const browser = await chromium.launch({executablePath: '/usr/bin/chromium', headless: true,
                                         args: args.concat(['--no-proxy-server'])});
  try {
    const page = await browser.newPage({viewport: {width: 1280, height: 760}});
    await page.route('**/*', (route) => (new URL(route.request().url()).hostname === '127.0.0.1'
      ? route.continue() : route.abort()));
    await page.goto(url);
    const ready = () => page.waitForFunction(
      () => document.querySelector('img.couverture') && document.body.dataset.calcul === '',
      null, {timeout: WAIT_MS});
    await ready();
    const box = await (await page.$('#carte')).boundingBox();
    await page.mouse.click(box.x + box.width * CLICKED[0], box.y + box.height * CLICKED[1]);
    await page.waitForSelector('#cellule-table tbody tr', {timeout: WAIT_MS});
    // The panel scrolled to the cell's rows and its profile.
    await page.$eval('#section-cellule', (e) => e.scrollIntoView());
    await page.waitForTimeout(300);
    await page.screenshot({path: output});
  } finally {
    await browser.close();
    server.kill('SIGTERM');
    fs.rmSync(folder, {recursive: true, force: true});
  }
}

main().catch((error) => {
  console.error(error && error.stack || error);
  process.exit(1);
});
