// CPU taken by the show: the page in headless Chromium (its picture drawn the way the page
// picks, and through WebGL) beside the native window under Xvfb, and the floor of any page that shows a
// 70 Hz picture with sound: an empty page with a 70 Hz animation on a canvas of the same size
// and a silent AudioWorklet. Prints figures, judges nothing.
//   node bench/web_cpu.js [SECONDS] [OTHER-BUILD-WEB ...]   (after scripts/build-web.sh and the
//                                                            native build; other builds of the
//                                                            page, e.g. an older one, beside it)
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
const otherBuilds = process.argv.slice(3);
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

// The floor: the page's monitor box with a 320 x 200 canvas whose every pixel changes at the
// VGA's 70 Hz (as the show's picture does), and an AudioWorklet that plays silence.
const kFloorPage = `<!doctype html><html><head><style>
html, body { margin: 0; height: 100%; background: #000; overflow: hidden; }
canvas { position: absolute; inset: 0; margin: auto; image-rendering: pixelated;
  width: min(100vw, calc(100vh * 4 / 3)); height: min(100vh, calc(100vw * 3 / 4)); }
</style></head><body><canvas width="320" height="200"></canvas><script>
const painter = document.querySelector('canvas').getContext('2d', {alpha: false});
let shown = -1;
function refresh(now) {
  const frame = Math.floor(now * 70.086 / 1000);
  if (frame !== shown) {
    shown = frame;
    painter.fillStyle = frame % 2 ? '#000' : '#004';
    painter.fillRect(0, 0, 320, 200);
  }
  requestAnimationFrame(refresh);
}
requestAnimationFrame(refresh);
document.body.addEventListener('click', async () => {
  const context = new AudioContext({sampleRate: 48000});
  const worklet = 'registerProcessor("silence", class extends AudioWorkletProcessor { process() { return true; } });';
  await context.audioWorklet.addModule(URL.createObjectURL(new Blob([worklet], {type: 'text/javascript'})));
  new AudioWorkletNode(context, 'silence', {numberOfInputs: 0, outputChannelCount: [1]}).connect(context.destination);
});
</script></body></html>`;

async function page(dir, {query = '', floor = false} = {}) {
  const server = await serve(dir, 0);
  const browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: ['--no-sandbox', '--autoplay-policy=no-user-gesture-required'],
  });
  const p = await browser.newPage({viewport: {width: 1024, height: 768}});
  const origin = `http://127.0.0.1:${server.address().port}`;
  if (floor) {
    await p.route(`${origin}/floor.html`, (route) => route.fulfill({body: kFloorPage, contentType: 'text/html'}));
    await p.goto(`${origin}/floor.html`);
    await p.click('body');
  } else {
    await p.goto(`${origin}/${query}`);
    await p.click('#start');
  }
  // The browser's processes are this one's children (the file server here takes nothing).
  const percent = await measure(process.pid);
  const state = floor ? {} : await p.evaluate(() => {
    const v = window.velmoraPage;
    const busy = v.busy ? Object.entries(v.busy).map(([k, ms]) => `${k} ${(ms / performance.now() * 100).toFixed(1)} %`).join(', ') : '';
    return {retrace: v.shownRetrace, clock: v.clock, painter: v.painter || '2d', busy};
  });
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
  const native = await nativeWindow();
  const line = (name, percent, extra = '') => console.log(
      `${name.padEnd(34)} ${percent.toFixed(1).padStart(5)} % of one core  ` +
      `${(percent / native.percent).toFixed(2)}x the native window${extra}`);
  const describe = (s) => ` (picture ${s.painter}, clock ${s.clock}, retrace ${s.retrace}` +
      `${s.busy ? `; page's thread: ${s.busy}` : ''})`;
  const builds = [['page in headless Chromium', path.join(root, 'build-web')],
    ...otherBuilds.map((dir) => [`page from ${dir}`, path.resolve(dir)])];
  const results = [];
  for (const [name, dir] of builds) results.push([name, await page(dir)]);
  const webgl = await page(path.join(root, 'build-web'), {query: '?picture=webgl'});
  const floor = await page(path.join(root, 'build-web'), {floor: true});
  console.log(`native window under Xvfb (960x720) ${native.percent.toFixed(1).padStart(5)} % of one core`);
  for (const [name, r] of results) line(name, r.percent, describe(r.state));
  line('  the same drawn through WebGL', webgl.percent, describe(webgl.state));
  line('floor: 70 Hz canvas, silent worklet', floor.percent);
})();
