"""The server class of the loopback test peers (Tests/Peers/management_server.py, Tests/IO/peers/http_peer.py)."""
import http.server
import ssl


class LoopbackServer(http.server.ThreadingHTTPServer):
    """A threading HTTP/1.1 server; with a TLS context every accepted socket is wrapped, the handshake
    bounded to 30 seconds. A failed handshake drops the connection before any request is read."""

    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, context, *args, **kwargs):
        self.context = context
        super().__init__(*args, **kwargs)

    def get_request(self):
        sock, address = self.socket.accept()
        if self.context:
            sock.settimeout(30)
            try:
                sock = self.context.wrap_socket(sock, server_side=True)
            except (ssl.SSLError, OSError):
                sock.close()
                raise
            sock.settimeout(None)
        return sock, address
