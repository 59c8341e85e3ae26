#!/usr/bin/env python3
"""A pass-through HTTP proxy that notes what a validating proxy said about each request.

usage: recorder.py PORT UPSTREAM LOG

Listens on 127.0.0.1:PORT, forwards every request unchanged to UPSTREAM (Prism's proxy) and
answers what came back (without Prism's own header). Prism reports the violations of each exchange in its answer's
`sl-violations` header; one JSON line per request goes to LOG: method, path, status and
those violations. Ends on SIGTERM.
"""
import http.client
import http.server
import json
import re
import signal
import sys
import threading
import urllib.parse

# Prism lists every violation of an answer in one header line, which for a long page runs
# past http.client's usual limit.
http.client._MAXLINE = 1 << 24
HOP = {"connection", "keep-alive", "transfer-encoding", "proxy-connection", "upgrade", "te", "trailer"}


def violations_of(header):
    """Prism's list; past about 8 kB it says "Too many violations!" and cuts the list short, so
    the whole entries are read one by one (the request's own come first)."""
    try:
        return json.loads(header) if header else []
    except ValueError:
        pass
    found = []
    for m in re.finditer(r'\{"location":(\[[^\]]*\]),"severity":"(\w+)"(?:,"code":"[^"]*")?,"message":("(?:[^"\\]|\\.)*")\}',
                         header):
        found.append({"location": json.loads(m.group(1)), "severity": m.group(2), "message": json.loads(m.group(3))})
    return found


def main():
    port, upstream, log_path = int(sys.argv[1]), urllib.parse.urlsplit(sys.argv[2]), sys.argv[3]
    lock = threading.Lock()
    log = open(log_path, "a")

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def forward(self):
            length = int(self.headers.get("Content-Length") or 0)
            body = self.rfile.read(length) if length else None
            headers = {k: v for k, v in self.headers.items() if k.lower() not in HOP and k.lower() != "host"}
            headers["Host"] = upstream.netloc
            connection = http.client.HTTPConnection(upstream.hostname, upstream.port, timeout=60)
            try:
                connection.request(self.command, self.path, body=body, headers=headers)
                answer = connection.getresponse()
                data = answer.read()
            except (OSError, http.client.HTTPException) as e:
                with lock:
                    log.write(json.dumps({"method": self.command, "path": self.path, "status": 502,
                                          "error": str(e), "violations": []}) + "\n")
                    log.flush()
                self.send_error(502, str(e))
                return
            finally:
                connection.close()
            found = violations_of(answer.getheader("sl-violations") or "")
            with lock:
                log.write(json.dumps({"method": self.command, "path": self.path, "status": answer.status,
                                      "violations": found}) + "\n")
                log.flush()
            self.send_response_only(answer.status, answer.reason)
            for k, v in answer.getheaders():
                if k.lower() not in HOP and k.lower() not in ("content-length", "sl-violations"):
                    self.send_header(k, v)
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            if self.command != "HEAD":
                self.wfile.write(data)

        do_GET = do_POST = do_PUT = do_DELETE = do_PATCH = do_HEAD = forward

    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler)
    server.daemon_threads = True
    signal.signal(signal.SIGTERM, lambda *_: threading.Thread(target=server.shutdown).start())
    print("ready", flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
