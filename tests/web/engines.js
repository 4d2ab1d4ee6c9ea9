// The browser engines beside Chromium (which tests/web/page.test.js drives through
// playwright-core) that the page is judged in, each driven by its own tool, behind one small
// interface:
//   const b = await openEngine('firefox', url, {width: 1024, height: 768});
//   await b.click('#start'); await b.press(' '); const v = await b.evaluate(() => ...);
//   await b.errors();   // errors thrown on the page so far
//   await b.close();
// Firefox (Debian's firefox-esr) through puppeteer-core over WebDriver BiDi; WebKit (WebKitGTK's
// MiniBrowser) through selenium-webdriver and Debian's WebKitWebDriver, on an X server of its
// own (Xvfb).
'use strict';
const {spawn} = require('node:child_process');
const net = require('node:net');

const kFirefox = process.env.VELMORA_FIREFOX || '/usr/bin/firefox-esr';
const kWebKitDriver = process.env.VELMORA_WEBKIT_DRIVER || '/usr/bin/WebKitWebDriver';
const kMiniBrowser = process.env.VELMORA_MINIBROWSER ||
    '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';

// An Xvfb that picks a free display itself (-displayfd) and answers once it takes clients.
async function startXvfb() {
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp', '-noreset'],
      {stdio: ['ignore', 'ignore', 'ignore', 'pipe']});
  const display = await new Promise((resolve, reject) => {
    let text = '';
    xvfb.once('error', reject);
    xvfb.once('exit', (code) => reject(new Error(`Xvfb exited (${code})`)));
    xvfb.stdio[3].on('data', (d) => {
      text += d;
      if (text.includes('\n')) resolve(`:${text.trim()}`);
    });
  });
  return {display, stop: () => xvfb.kill('SIGTERM')};
}

function freePort() {
  return new Promise((resolve, reject) => {
    const s = net.createServer();
    s.once('error', reject);
    s.listen(0, '127.0.0.1', () => {
      const port = s.address().port;
      s.close(() => resolve(port));
    });
  });
}

// Resolves once something accepts connections on the port.
async function waitForPort(port, timeoutMs) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const open = await new Promise((resolve) => {
      const socket = net.connect(port, '127.0.0.1', () => {
        socket.end();
        resolve(true);
      });
      socket.once('error', () => resolve(false));
    });
    if (open) return;
    if (Date.now() > end) throw new Error(`nothing listens on port ${port}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

async function openFirefox(url, viewport) {
  const puppeteer = require('puppeteer-core');
  const browser = await puppeteer.launch({browser: 'firefox', executablePath: kFirefox, headless: true});
  const page = await browser.newPage();
  await page.setViewport(viewport);
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.goto(url);
  return {
    errors: async () => errors,
    click: (selector) => page.click(selector),
    press: (key) => page.keyboard.press(key),
    evaluate: (fn, arg) => page.evaluate(fn, arg),
    close: () => browser.close(),
  };
}

async function openWebKit(url, viewport) {
  const {Builder, Capabilities} = require('selenium-webdriver');
  const x = await startXvfb();
  const port = await freePort();
  const driverProcess = spawn(kWebKitDriver, [`--port=${port}`],
      {env: {...process.env, DISPLAY: x.display}, stdio: 'ignore'});
  let driver = null;
  const stop = async () => {
    if (driver) await driver.quit().catch(() => {});
    driverProcess.kill('SIGTERM');
    x.stop();
  };
  try {
    await waitForPort(port, 10000);
    driver = await new Builder().usingServer(`http://127.0.0.1:${port}`).withCapabilities(new Capabilities({
      'browserName': 'MiniBrowser',
      'webkitgtk:browserOptions': {binary: kMiniBrowser, args: ['--automation']},
    })).build();
    await driver.manage().window().setRect(viewport);
    await driver.get(url);
    // Errors thrown on the page, kept by the page itself (WebDriver classic has no event).
    await driver.executeScript(() => {
      window.velmoraErrors = [];
      addEventListener('error', (e) => window.velmoraErrors.push(String(e.message)));
      addEventListener('unhandledrejection', (e) => window.velmoraErrors.push(String(e.reason)));
    });
  } catch (error) {
    await stop();
    throw error;
  }
  return {
    errors: () => driver.executeScript(() => window.velmoraErrors),
    click: (selector) => driver.findElement({css: selector}).click(),
    press: (key) => driver.actions().sendKeys(key).perform(),
    // A function's source runs on the page with its argument; the value comes back as JSON.
    evaluate: (fn, arg) => driver.executeScript(`return (${fn})(arguments[0]);`, arg),
    close: stop,
  };
}

const kEngines = {firefox: openFirefox, webkit: openWebKit};

function openEngine(name, url, viewport = {width: 1024, height: 768}) {
  return kEngines[name](url, viewport);
}

module.exports = {openEngine, engines: Object.keys(kEngines)};
