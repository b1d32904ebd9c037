// Verbs of the transport layer: name resolution and the proxy tunnel.
#include "Base/Common/IO/Protocol/ProxyTunnel.h"
#include "Base/Common/IO/Sockets/SslSocket.h"
#include "Base/Common/IO/Sockets/TcpResolver.h"
#include "Base/Common/IO/Sockets/TcpSocket.h"
#include "Base/Common/IO/Stream/SocketStream.h"
#include "Tests/Tools/ProbeVerbs.h"

#include <iostream>

namespace Korvel::Probe {

namespace {

using namespace Korvel::Common;
using namespace Korvel::Common::IO;

// resolve <text> [ipv6]
int Resolve(const Arguments& args) {
    if (args.empty() || args.size() > 2 || (args.size() == 2 && args[1] != "ipv6"))
        return UsageError("resolve <text> [ipv6]");
    TcpResolver resolver(args.size() == 2 ? IpProtocol::IPv6 : IpProtocol::IPv4);
    const TcpEndPoint texts = TcpResolver::Parse(args[0]);
    std::cout << "host: " << texts.host << "\nport: " << texts.port << '\n';
    const TcpEndPoint endpoint = resolver.Resolve(args[0]);
    std::cout << "address: " << endpoint.address.address().to_string() << ' ' << endpoint.address.port() << '\n';
    return 0;
}

// tunnel <proxy-host> <proxy-port> <host:port> [<user> <password>] [--tls-get <path>] [--timeout <ms>]
int Tunnel(const Arguments& args) {
    const char* usage =
        "tunnel <proxy-host> <proxy-port> <host:port> [<user> <password>] [--tls-get <path>] "
        "[--timeout <ms>]";
    Arguments positional;
    std::string tlsPath;
    std::chrono::milliseconds timeout{30000};
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--tls-get" && i + 1 < args.size())
            tlsPath = args[++i];
        else if (args[i] == "--timeout" && i + 1 < args.size())
            timeout = std::chrono::milliseconds(std::stol(args[++i]));
        else
            positional.push_back(args[i]);
    }
    if (positional.size() != 3 && positional.size() != 5) return UsageError(usage);
    ProxyInfo credentials;
    if (positional.size() == 5) credentials = ProxyInfo{positional[3], positional[4]};
    try {
        TcpSocket socket;
        socket.SetTimeout(timeout);
        TcpEndPoint proxy;
        proxy.host = positional[0];
        proxy.port = positional[1];
        socket.Connect(proxy);
        Stream::SocketStream plain(socket);
        const TcpEndPoint target = TcpResolver::Parse(positional[2]);
        Protocol::ProxyTunnel(plain, credentials).CreateTunnel(target);
        std::cout << "tunnel open\n";
        if (tlsPath.empty()) return 0;
        SslSocket tls(socket);
        tls.SetTimeout(timeout);
        tls.SetHostName(target.host);
        tls.HandShake();
        Stream::SocketStream stream(tls);
        stream.Write("GET " + tlsPath + " HTTP/1.1\r\nHost: " + target.host + "\r\nConnection: close\r\n\r\n");
        const std::string status = stream.ReadUntil("\r\n");
        std::cout << status.substr(0, status.size() - 2) << '\n';
        return 0;
    } catch (const std::exception& error) {
        std::cout << "tunnel failed: " << error.what() << '\n';
        return 1;
    }
}

}  // namespace

void RegisterNetworkVerbs(VerbTable& verbs) {
    verbs["resolve"] = Resolve;
    verbs["tunnel"] = Tunnel;
}

}  // namespace Korvel::Probe
