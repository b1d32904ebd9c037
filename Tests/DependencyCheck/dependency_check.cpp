// Touches one symbol of each library so that the link proves it is usable.
#include <mqtt/async_client.h>
#include <openssl/evp.h>
#include <soci/soci.h>
#include <soci/sqlite3/soci-sqlite3.h>
#include <unzip.h>
#include <wx/gdicmn.h>
#include <wx/xml/xml.h>
#include <zip.h>
#include <nlohmann/json.hpp>

#include <iostream>

int main() {
    soci::session sql(soci::sqlite3, "db=:memory:");
    int answer = 0;
    sql << "SELECT 42", soci::into(answer);

    zipFile none = zipOpen(nullptr, APPEND_STATUS_CREATE);  // null path: fails cleanly
    const bool zipLinked = none == nullptr;

    mqtt::connect_options options;
    options.set_clean_session(true);

    wxXmlDocument document;
    const bool wxLinked = !document.IsOk() && wxRect(0, 0, 2, 2).Intersect(wxRect(1, 1, 2, 2)).GetWidth() == 1;

    const auto json = nlohmann::json::parse(R"({"ok":true})");
    const bool ok = answer == 42 && zipLinked && wxLinked && json["ok"].get<bool>() && EVP_aes_256_cbc() != nullptr;
    std::cout << (ok ? "dependencies usable" : "dependency check failed") << '\n';
    return ok ? 0 : 1;
}
