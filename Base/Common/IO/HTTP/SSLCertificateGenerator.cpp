#include "Base/Common/IO/HTTP/SSLCertificateGenerator.h"

#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/Logger.h"

#include <boost/format.hpp>
#include <boost/system/system_error.hpp>

#include <openssl/dh.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>

namespace Korvel::Common::IO::HTTP {

namespace {

EVP_PKEY* GenerateKey() {
    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_id(EVP_PKEY_RSA, nullptr);
    if (context == nullptr) {
        KLOG_ERR("Unable to create EVP_PKEY_CTX structure");
        return nullptr;
    }
    EVP_PKEY* key = nullptr;
    if (EVP_PKEY_keygen_init(context) <= 0) {
        KLOG_ERR("Unable to initialize key generation");
    } else if (EVP_PKEY_CTX_set_rsa_keygen_bits(context, 2048) <= 0) {
        KLOG_ERR("Unable to set RSA key size to 2048 bits");
    } else if (EVP_PKEY_keygen(context, &key) <= 0) {
        KLOG_ERR("Unable to generate 2048-bit RSA key");
        key = nullptr;
    }
    EVP_PKEY_CTX_free(context);
    return key;
}

bool AddSubjectAltNames(X509* certificate, const std::string& hostName) {
    const std::string names = "DNS:localhost,DNS:" + hostName + ",IP:127.0.0.1";
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, NID_subject_alt_name, names.c_str());
    if (extension == nullptr) {
        KLOG_ERR("Unable to create SAN extension");
        return false;
    }
    const bool added = X509_add_ext(certificate, extension, -1) == 1;
    X509_EXTENSION_free(extension);
    return added;
}

// The machine's host name; a name that cannot be read is a system error, not an empty name.
std::string HostName() {
    std::string name = Platform::HostFacts().NodeName();
    if (name.empty())
        throw boost::system::system_error(boost::system::errc::make_error_code(boost::system::errc::io_error),
                                          "Unable to read the host name");
    return name;
}

X509* GenerateX509(EVP_PKEY* key) {
    X509* certificate = X509_new();
    if (certificate == nullptr) {
        KLOG_ERR("Unable to create X509 structure");
        return nullptr;
    }
    std::string hostName;
    try {
        hostName = HostName();
    } catch (...) {
        X509_free(certificate);
        throw;
    }
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
    X509_gmtime_adj(X509_getm_notBefore(certificate), 0);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 31536000L);
    X509_set_pubkey(certificate, key);
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "C", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("CO"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Korvel Software"), -1,
                               -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(hostName.c_str()), -1,
                               -1, 0);
    if (!AddSubjectAltNames(certificate, hostName)) {
        KLOG_ERR("Failed to add Subject Alternative Names");
        X509_free(certificate);
        return nullptr;
    }
    X509_set_issuer_name(certificate, name);
    if (X509_sign(certificate, key, EVP_sha256()) == 0) {
        KLOG_ERR("Error signing certificate");
        X509_free(certificate);
        return nullptr;
    }
    return certificate;
}

// The key file never exists with a wider mode than 0600, not even for a moment.
FILE* OpenPrivate(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return nullptr;
    FILE* file = ::fdopen(fd, "wb");
    if (file == nullptr) ::close(fd);
    return file;
}

bool Write2DiskPrivateKey(EVP_PKEY* key, const std::string& path) {
    FILE* file = OpenPrivate(path);
    if (file == nullptr) {
        KLOG_ERR(boost::format("Unable to open %1% for writing") % path);
        return false;
    }
    const bool written = PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    std::fclose(file);
    if (!written) KLOG_ERR("Unable to write private key to disk");
    return written;
}

bool Write2DiskCertificate(X509* certificate, const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        KLOG_ERR(boost::format("Unable to open %1% for writing") % path);
        return false;
    }
    const bool written = PEM_write_X509(file, certificate) == 1;
    std::fclose(file);
    if (!written) KLOG_ERR("Unable to write certificate to disk");
    return written;
}

EVP_PKEY* GenerateDH() {
    EVP_PKEY_CTX* parameterContext = EVP_PKEY_CTX_new_id(EVP_PKEY_DH, nullptr);
    if (parameterContext == nullptr) {
        KLOG_ERR("Unable to create DH key context");
        return nullptr;
    }
    EVP_PKEY* parameters = nullptr;
    EVP_PKEY* key = nullptr;
    if (EVP_PKEY_paramgen_init(parameterContext) <= 0) {
        KLOG_ERR("Unable to initialize DH parameter generation");
    } else if (EVP_PKEY_CTX_set_dh_paramgen_prime_len(parameterContext, 2048) <= 0) {
        KLOG_ERR("Unable to set DH prime length");
    } else if (EVP_PKEY_CTX_set_dh_paramgen_generator(parameterContext, 5) <= 0) {
        KLOG_ERR("Unable to set DH generator");
    } else if (EVP_PKEY_paramgen(parameterContext, &parameters) <= 0) {
        KLOG_ERR("Unable to generate parameters DH key");
        parameters = nullptr;
    }
    EVP_PKEY_CTX_free(parameterContext);
    if (parameters == nullptr) return nullptr;
    EVP_PKEY_CTX* keyContext = EVP_PKEY_CTX_new(parameters, nullptr);
    if (keyContext == nullptr) {
        KLOG_ERR("Unable to create DH key generation context");
    } else if (EVP_PKEY_keygen_init(keyContext) <= 0) {
        KLOG_ERR("Unable to initialize DH key generation");
    } else if (EVP_PKEY_keygen(keyContext, &key) <= 0) {
        KLOG_ERR("Unable to generate DH key");
        key = nullptr;
    }
    EVP_PKEY_CTX_free(keyContext);
    EVP_PKEY_free(parameters);
    return key;
}

bool Write2DiskDH(EVP_PKEY* key, const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) {
        KLOG_ERR(boost::format("Unable to open %1% for writing") % path);
        return false;
    }
    BIO* bio = BIO_new_fp(file, BIO_NOCLOSE);
    const bool written = bio != nullptr && PEM_write_bio_Parameters(bio, key) == 1;
    BIO_free(bio);
    std::fclose(file);
    if (!written) KLOG_ERR("Unable to write dh certificate to disk");
    return written;
}

}  // namespace

void SSLCertificateGenerator::Generate(const std::string& keyPath, const std::string& certificatePath) {
    if (std::filesystem::exists(keyPath) && std::filesystem::exists(certificatePath)) return;
    std::filesystem::remove(keyPath);
    std::filesystem::remove(certificatePath);
    const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(GenerateKey(), &EVP_PKEY_free);
    if (key == nullptr) return;
    X509* certificate = GenerateX509(key.get());
    if (certificate != nullptr) {
        Write2DiskPrivateKey(key.get(), keyPath);
        Write2DiskCertificate(certificate, certificatePath);
        X509_free(certificate);
    }
}

void SSLCertificateGenerator::GenerateDHFile(const std::string& path) {
    if (std::filesystem::exists(path)) return;
    EVP_PKEY* key = GenerateDH();
    if (key == nullptr) return;
    Write2DiskDH(key, path);
    EVP_PKEY_free(key);
}

}  // namespace Korvel::Common::IO::HTTP
