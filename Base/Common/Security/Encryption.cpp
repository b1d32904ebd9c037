#include "Base/Common/Security/Encryption.h"

#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Security/Base64.h"
#include "Base/Common/Security/CryptoInputStream.h"
#include "Base/Common/Security/CryptoOutputStream.h"
#include "Base/Common/Util/Logger.h"

#include <openssl/evp.h>
#include <wx/mstream.h>
#include <wx/wfstream.h>

#include <cstdio>
#include <filesystem>
#include <vector>

namespace Korvel::Common {

namespace {

constexpr std::size_t COPY_BUFFER = 64 * 1024;

std::filesystem::path ToPath(const wxString& file) { return std::filesystem::path(std::string(file.utf8_str())); }

void RemoveTarget(const wxString& file) {
    std::error_code error;
    std::filesystem::remove(ToPath(file), error);
}

// Copies everything the source delivers; false when the source or the destination failed.
bool Copy(wxInputStream& source, wxOutputStream& destination) {
    std::vector<unsigned char> buffer(COPY_BUFFER);
    while (true) {
        source.Read(buffer.data(), buffer.size());
        const size_t got = source.LastRead();
        if (got > 0) {
            destination.Write(buffer.data(), got);
            if (destination.LastWrite() != got) return false;
        }
        const auto state = source.GetLastError();
        if (state == wxSTREAM_EOF) return true;
        if (state != wxSTREAM_NO_ERROR) return false;
        if (got == 0) return true;
    }
}

// A file stream that can actually read the file (wx only logs when it cannot).
bool Readable(const wxString& file) {
    std::error_code error;
    return std::filesystem::is_regular_file(ToPath(file), error);
}

bool Transform(wxInputStream& input, wxOutputStream& output, SymmetricAlgorithm::Mode mode) {
    auto cipher = Encryption::CreateCipher();
    if (!cipher) return false;
    if (mode == SymmetricAlgorithm::Encrypt) {
        CryptoOutputStream filter(output, cipher, mode);
        const bool copied = Copy(input, filter);
        const bool closed = filter.Close();
        return copied && closed;
    }
    CryptoInputStream filter(input, cipher, mode);
    return Copy(filter, output);
}

bool TransformFile(const wxString& source, const wxString& target, SymmetricAlgorithm::Mode mode) {
    if (!Readable(source)) {
        KLOG_ERR("Unable to open the file to " +
                 std::string(mode == SymmetricAlgorithm::Encrypt ? "encrypt " : "decrypt ") +
                 std::string(source.utf8_str()));
        return false;
    }
    wxFileInputStream input(source);
    if (!input.IsOk()) {
        KLOG_ERR("Unable to open the file " + std::string(source.utf8_str()));
        return false;
    }
    bool ok = false;
    {
        wxFileOutputStream output(target);
        if (!output.IsOk()) {
            KLOG_ERR("Unable to create the file " + std::string(target.utf8_str()));
            return false;
        }
        ok = Transform(input, output, mode);
        ok = output.Close() && ok;
    }
    if (!ok) {
        KLOG_ERR("Unable to " + std::string(mode == SymmetricAlgorithm::Encrypt ? "encrypt " : "decrypt ") +
                 std::string(source.utf8_str()));
        RemoveTarget(target);
    }
    return ok;
}

bool TransformBytes(const wxMemoryBuffer& input, wxMemoryBuffer& output, SymmetricAlgorithm::Mode mode) {
    wxMemoryInputStream in(input.GetData(), input.GetDataLen());
    wxMemoryOutputStream out;
    const bool ok = Transform(in, out, mode);
    output.SetDataLen(0);
    if (!ok) return false;
    const size_t length = out.GetLength();
    void* data = output.GetWriteBuf(length);
    out.CopyTo(data, length);
    output.UngetWriteBuf(length);
    return true;
}

}  // namespace

std::shared_ptr<SymmetricAlgorithm> Encryption::CreateCipher() {
    auto material = Platform::CipherMaterial().Load();
    if (!material) {
        KLOG_ERR("The agent cipher material is not available: " + material.error());
        return nullptr;
    }
    auto cipher = std::make_shared<SymmetricAlgorithm>(EVP_aes_256_cbc());
    if (!cipher->PasswordDeriveBytes(material->Password().data(), static_cast<int>(material->Password().size()),
                                     material->Salt().data(), static_cast<int>(material->Salt().size()), ITERATIONS)) {
        KLOG_ERR("Unable to derive the agent cipher key");
        return nullptr;
    }
    return cipher;
}

bool Encryption::EncryptFile(const wxString& source, const wxString& target) {
    return TransformFile(source, target, SymmetricAlgorithm::Encrypt);
}

bool Encryption::DecryptFile(const wxString& source, const wxString& target) {
    return TransformFile(source, target, SymmetricAlgorithm::Decrypt);
}

bool Encryption::EncryptBytes(const wxMemoryBuffer& input, wxMemoryBuffer& output) {
    return TransformBytes(input, output, SymmetricAlgorithm::Encrypt);
}

bool Encryption::DecryptBytes(const wxMemoryBuffer& input, wxMemoryBuffer& output) {
    return TransformBytes(input, output, SymmetricAlgorithm::Decrypt);
}

std::unique_ptr<wxOutputStream> FileOutput(const wxString& file) {
    auto cipher = Encryption::CreateCipher();
    if (!cipher) return nullptr;
    auto* destination = new wxFileOutputStream(file);
    if (!destination->IsOk()) {
        delete destination;
        KLOG_ERR("Unable to create the file " + std::string(file.utf8_str()));
        return nullptr;
    }
    return std::make_unique<CryptoOutputStream>(destination, cipher, SymmetricAlgorithm::Encrypt);
}

std::string DecipherPassword(std::string text) {
    const std::string bytes = Base64Decode(text);
    wxMemoryBuffer input(1024);
    input.AppendData(bytes.data(), bytes.size());
    wxMemoryBuffer output;
    if (!Encryption::DecryptBytes(input, output)) {
        KLOG_ERR("Unable to decipher the password");
        return {};
    }
    const wxString plain = wxString::FromUTF8(static_cast<const char*>(output.GetData()), output.GetDataLen());
    std::string result(plain.utf8_str());
    if (output.GetDataLen() > 0) OPENSSL_cleanse(output.GetData(), output.GetDataLen());
    if (result.empty() && output.GetDataLen() > 0) KLOG_ERR("The deciphered password is not UTF-8");
    return result;
}

std::string DecipherPassword(const wxString& text) { return DecipherPassword(std::string(text.utf8_str())); }

}  // namespace Korvel::Common
