// Serves a folder over HTTP on 127.0.0.1 with the types a browser needs for the page
// (application/wasm for the app, so it compiles while it downloads), compressed with
// gzip when the browser asks for it and answering a revalidation of an unchanged file
// with 304, as a real server does. `server.bytesSent` counts the bodies sent.
//
// Usage: node serve.js FOLDER PORT     (PORT 0: any free port; the first line printed
// is the address)
"use strict";
const fs = require("fs");
const http = require("http");
const path = require("path");
const zlib = require("zlib");

const types = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".wasm": "application/wasm",
  ".data": "application/octet-stream",
  ".png": "image/png",
  ".json": "application/json",
  ".webmanifest": "application/manifest+json",
};

function serve(folder, port, onListening) {
  const root = path.resolve(folder);
  const compressed = new Map();
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, "http://127.0.0.1");
    let name = decodeURIComponent(url.pathname);
    if (name.endsWith("/")) name += "index.html";
    const file = path.resolve(root, "." + name);
    if (!file.startsWith(root + path.sep)) {
      response.writeHead(403).end();
      return;
    }
    fs.readFile(file, (error, content) => {
      if (error) {
        response.writeHead(404, { "Content-Type": "text/plain" }).end("not found");
        return;
      }
      const stat = fs.statSync(file);
      const tag = `"${stat.size.toString(16)}-${Math.floor(stat.mtimeMs).toString(16)}"`;
      const headers = { "Content-Type": types[path.extname(file)] || "application/octet-stream", "Cache-Control": "no-cache",
                        ETag: tag, "Last-Modified": stat.mtime.toUTCString() };
      if (request.headers["if-none-match"] === tag) {
        response.writeHead(304, headers).end();
        return;
      }
      if (/\bgzip\b/.test(request.headers["accept-encoding"] || "")) {
        const key = file + ":" + stat.mtimeMs;
        if (!compressed.has(key)) compressed.set(key, zlib.gzipSync(content, { level: 9 }));
        content = compressed.get(key);
        headers["Content-Encoding"] = "gzip";
      }
      headers["Content-Length"] = content.length;
      if (request.method !== "HEAD") server.bytesSent += content.length;
      response.writeHead(200, headers);
      response.end(request.method === "HEAD" ? undefined : content);
    });
  });
  server.bytesSent = 0;
  server.listen(port, "127.0.0.1", () => onListening(server, `http://127.0.0.1:${server.address().port}/`));
  return server;
}

module.exports = { serve };

if (require.main === module) {
  const [folder, port] = process.argv.slice(2);
  serve(folder || ".", Number(port || 8000), (server, address) => console.log(address));
}
