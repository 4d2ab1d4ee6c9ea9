// A static file server for build-web/ on 127.0.0.1, for a person (scripts/web.sh) and the
// browser tests. Serves only files inside the folder, with the types a browser needs; where the
// build left a brotli (.br) or gzip (.gz) copy beside a file and the browser accepts that
// encoding, it sends the copy as it is, with the file's type and its encoding named.
//   node scripts/serve-web.js DIR [PORT]     # PORT 0: any free port; prints the address
'use strict';
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');

const kTypes = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm', '.css': 'text/css; charset=utf-8', '.png': 'image/png',
  '.ico': 'image/x-icon', '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
};
const kEncodings = [['br', '.br'], ['gzip', '.gz']];

// The encodings the request accepts (a q of 0 refuses one).
function accepted(header) {
  const names = new Set();
  for (const part of String(header || '').split(',')) {
    const [name, ...params] = part.trim().toLowerCase().split(';');
    const q = params.map((p) => p.trim()).find((p) => p.startsWith('q='));
    if (name && !(q && Number(q.slice(2)) === 0)) names.add(name);
  }
  return names;
}

// The file to send for `file`: its precompressed copy where one exists and is accepted.
function pick(file, acceptEncoding, done) {
  const accepts = accepted(acceptEncoding);
  const choices = kEncodings.filter(([name]) => accepts.has(name));
  const next = (i) => {
    if (i === choices.length) {
      done(file, null);
      return;
    }
    fs.stat(file + choices[i][1], (error, stat) => {
      if (!error && stat.isFile()) done(file + choices[i][1], choices[i][0]);
      else next(i + 1);
    });
  };
  next(0);
}

function serve(dir, port, host = '127.0.0.1') {
  const root = path.resolve(dir);
  const server = http.createServer((request, response) => {
    let name;
    try {
      name = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    } catch (e) {
      response.writeHead(400).end();
      return;
    }
    if (name.endsWith('/')) name += 'index.html';
    const file = path.resolve(root, '.' + name);
    if (!file.startsWith(root + path.sep) || request.method !== 'GET' && request.method !== 'HEAD') {
      response.writeHead(404).end();
      return;
    }
    pick(file, request.headers['accept-encoding'], (sent, encoding) => {
      fs.readFile(sent, (error, body) => {
        if (error) {
          response.writeHead(404, {'Content-Type': 'text/plain'}).end('not found\n');
          return;
        }
        const headers = {
          'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream',
          'Content-Length': body.length,
          'Cache-Control': 'no-cache',
          'Vary': 'Accept-Encoding',
        };
        if (encoding) headers['Content-Encoding'] = encoding;
        response.writeHead(200, headers);
        response.end(request.method === 'HEAD' ? undefined : body);
      });
    });
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, host, () => resolve(server));
  });
}

module.exports = {serve};

if (require.main === module) {
  const dir = process.argv[2] || 'build-web';
  const port = Number(process.argv[3] || 8070);
  serve(dir, port).then((server) => {
    console.log(`Velmora is served at http://127.0.0.1:${server.address().port}/ (Ctrl+C stops)`);
  }, (error) => {
    console.error(`serve-web: cannot listen on 127.0.0.1:${port}: ${error.message}`);
    process.exit(1);
  });
}
