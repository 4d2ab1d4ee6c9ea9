// CPU taken by the show: the page in headless Chromium beside the native window under Xvfb.
// Prints figures, judges nothing.
//   node bench/web_cpu.js [SECONDS]      (after scripts/build-web.sh and the native build)
// Each figure is the CPU time of all the processes of that program over the measured wall
// time, in per cent of one core, after a 3 s warm-up.
'use strict';
const {spawn, execFileSync} = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');

const root = path.resolve(__dirname, '..');
const {chromium} = require(path.join(root, 'tests', 'web', 'node_modules', 'playwright-core'));
const {serve} = require(path.join(root, 'scripts', 'serve-web.js'));
const seconds = Number(process.argv[2] || 10);
const ticksPerSecond = Number(execFileSync('getconf', ['CLK_TCK']).toString().trim());

function descendants(pid) {
  const all = [pid];
  for (let i = 0; i < all.length; ++i) {
    try {
      const children = fs.readFileSync(`/proc/${all[i]}/task/${all[i]}/children`, 'utf8').trim();
      if (children) all.push(...children.split(/\s+/).map(Number));
    } catch (e) { /* gone */ }
  }
  return all;
}

function cpuSeconds(pids) {
  let ticks = 0;
  for (const pid of pids) {
    try {
      const fields = fs.readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
      ticks += Number(fields[11]) + Number(fields[12]);  // utime, stime
    } catch (e) { /* gone */ }
  }
  return ticks / ticksPerSecond;
}

async function measure(rootPid) {
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
  await sleep(3000);
  const pids = descendants(rootPid).filter((pid) => pid !== process.pid);
  const c0 = cpuSeconds(pids);
  const t0 = process.hrtime.bigint();
  await sleep(seconds * 1000);
  const c1 = cpuSeconds(pids);
  const wall = Number(process.hrtime.bigint() - t0) / 1e9;
  return (100 * (c1 - c0)) / wall;
}

async function page() {
  const server = await serve(path.join(root, 'build-web'), 0);
  const browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: ['--no-sandbox', '--autoplay-policy=no-user-gesture-required'],
  });
  const p = await browser.newPage({viewport: {width: 1024, height: 768}});
  await p.goto(`http://127.0.0.1:${server.address().port}/`);
  await p.click('#start');
  // The browser's processes are this one's children (the file server here takes nothing).
  const percent = await measure(process.pid);
  const state = await p.evaluate(() => ({retrace: window.velmoraPage.shownRetrace, clock: window.velmoraPage.clock}));
  await browser.close();
  server.close();
  return {percent, state};
}

async function nativeWindow() {
  const display = ':77';
  const xvfb = spawn('Xvfb', [display, '-screen', '0', '1024x768x24', '-noreset'], {stdio: 'ignore'});
  await new Promise((r) => setTimeout(r, 1000));
  const show = spawn(path.join(root, 'build', 'velmora'), ['--scale', '3'], {
    env: {...process.env, DISPLAY: display, SDL_AUDIODRIVER: 'dummy'}, stdio: 'ignore',
  });
  const percent = await measure(show.pid);
  show.kill('SIGTERM');
  await new Promise((r) => show.once('exit', r));
  xvfb.kill('SIGTERM');
  return {percent};
}

(async () => {
  const web = await page();
  console.log(`page in headless Chromium: ${web.percent.toFixed(1)} % of one core ` +
      `(clock ${web.state.clock}, retrace ${web.state.retrace})`);
  const native = await nativeWindow();
  console.log(`native window under Xvfb:  ${native.percent.toFixed(1)} % of one core`);
})();
