#include "Base/Common/IO/TlsClient.h"

#include "Base/Common/IO/HTTP/HttpUserAgent.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ssl.hpp>

namespace Korvel::Common::IO {

namespace {

[[noreturn]] void ThrowTlsError() {
    throw boost::system::system_error(
        boost::system::error_code(static_cast<int>(::ERR_get_error()), boost::asio::error::get_ssl_category()));
}

bool IsIpAddress(const std::string& host) {
    boost::system::error_code error;
    boost::asio::ip::make_address(host, error);
    return !error;
}

}  // namespace

void ConfigureClientTls(boost::asio::ssl::context& context, const std::string& trustedCertificate) {
    if (trustedCertificate.empty())
        context.set_default_verify_paths();
    else
        context.load_verify_file(trustedCertificate);
    context.set_options(boost::asio::ssl::context::default_workarounds);
    if (SSL_CTX_set_cipher_list(context.native_handle(), HTTP::TLS_CIPHER_LIST) != 1) ThrowTlsError();
}

void PrepareClientTlsSession(SSL* session, const std::string& host) {
    SSL_set_verify(session, SSL_VERIFY_PEER, nullptr);
    if (IsIpAddress(host)) {
        if (X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(session), host.c_str()) != 1) ThrowTlsError();
        return;
    }
    SSL_set_hostflags(session, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    if (SSL_set1_host(session, host.c_str()) != 1) ThrowTlsError();
    if (SSL_set_tlsext_host_name(session, host.c_str()) != 1) ThrowTlsError();
}

}  // namespace Korvel::Common::IO
