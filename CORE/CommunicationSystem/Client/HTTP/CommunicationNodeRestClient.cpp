#include "CORE/CommunicationSystem/Client/HTTP/CommunicationNodeRestClient.h"

#include "Base/Common/Entities/DownloadFileRequestInfo.h"
#include "Base/Common/Entities/PropertyTreeJson.h"
#include "Base/Common/Entities/UploadFileRequest.h"
#include "Base/Common/IO/HTTP/HttpUserAgent.h"
#include "Base/Common/IO/LoopbackGuard.h"
#include "Base/Common/IO/TlsClient.h"
#include "Base/Common/Platform/NestingLimit.h"
#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Security/Base64.h"
#include "Base/Common/Security/Sha256.h"
#include "Base/Common/Util/AgentVersion.h"
#include "Base/Common/Util/LogSanitizer.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/StringConverter.h"
#include "Base/Common/Util/StringFunctions.h"
#include "Base/Common/Util/TimeFunctions.h"
#include "Base/Common/Util/URIHandler.h"
#include "CORE/CommunicationSystem/Client/HTTP/RestEndpoints.h"

#include <utility>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <boost/format.hpp>
#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace Korvel::CORE {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
namespace ssl = boost::asio::ssl;
using boost::property_tree::ptree;
using tcp = asio::ip::tcp;

namespace {

constexpr const char* TENANT_HEADER = "X-KORVEL-TENANT-ALIAS";
constexpr const char* VERSION_HEADER = "X_KORVEL_AGENT_VERSION";
constexpr const char* UPLOAD_OPERATION = "UploadFile";
// The piece of an uploaded file read and sent at a time.
constexpr std::size_t UPLOAD_PIECE = 256 * 1024;
constexpr const char* AGENT_VERSION_OPERATION = "GetAgentVersion";
// The process message whose answer brings the software-delivery executions.
constexpr std::uint32_t SOFTWARE_DELIVERY_EXCHANGE = 8000;

// Every logged request and answer text, as the log shows it: the token (it travels in both) masked,
// and the "message" member too when `maskMessage`.
std::string ForLog(const std::string& text, bool maskMessage = false) {
    const std::string masked = Common::LogSanitizer::MaskJsonMember(text);
    return maskMessage ? Common::LogSanitizer::MaskJsonMember(masked, "message") : masked;
}

// An answer that issues the agent's GUID (the registration's): the GUID is masked in the log from
// before the answer's own lines on.
void RegisterIssuedGuid(const std::string& body) {
    if (body.find("\"guid\"") == std::string::npos) return;
    const auto value = nlohmann::json::parse(body, nullptr, false);
    if (!value.is_object()) return;
    if (const auto member = value.find("guid"); member != value.end() && member->is_string())
        Common::LogSanitizer::RegisterGuid(member->get<std::string>());
}

std::string IndentedJson(const ptree& tree) {
    std::ostringstream out;
    boost::property_tree::write_json(out, tree, true);
    return out.str();
}

std::string WithoutLineFeeds(std::string text) {
    std::erase(text, '\n');
    return text;
}

template <typename Message>
std::string MessageText(const Message& message) {
    std::ostringstream out;
    out << message;
    return out.str();
}

std::string PhaseError(const beast::error_code& error, bool completed) {
    return completed ? error.message() : std::string("timed out");
}

// The leading unsigned decimal number of the text (white space before it skipped).
std::optional<std::uint64_t> LeadingNumber(const std::string& text) {
    std::size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    std::size_t end = at;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
    if (end == at) return std::nullopt;
    const auto value = Common::Conversions::StringConverter::ParseInteger<std::uint64_t>(text.substr(at, end - at));
    if (!value) return std::nullopt;
    return *value;
}

}  // namespace

class CommunicationNodeRestClient::Impl {
public:
    Impl(const std::string& baseUrl, std::string tenantAlias, PhaseLimits phaseLimits)
        : tenant(std::move(tenantAlias)), socket(context), url(baseUrl), limits(phaseLimits) {
        if (url.secure) {
            tls.emplace(ssl::context::tls_client);
            Common::IO::ConfigureClientTls(*tls);
        }
    }

    // The plain socket, or the one under the TLS stream.
    tcp::socket& Socket() { return url.secure && stream ? stream->next_layer() : socket; }

    template <typename Operation>
    void WithStream(Operation&& operation) {
        if (url.secure && stream)
            operation(*stream);
        else
            operation(socket);
    }

    // Runs the pending operation on this thread for at most `limit`; a phase still running then is
    // ended by closing the socket, and counts as failed.
    bool RunPhase(std::chrono::milliseconds limit, const bool& done) {
        context.restart();
        context.run_for(limit);
        if (done) return true;
        beast::error_code ignored;
        Socket().close(ignored);
        context.restart();
        context.run();
        return false;
    }

    std::string Host() const {
        std::string host = url.host;
        Common::URIHandler::RemoveBrackets(host);
        return host;
    }

    std::string FullTarget(const std::string& endpoint) const {
        if (endpoint == RestEndpoints::RENOVA_ENDPOINT) return url.path + endpoint;
        return url.path + RestEndpoints::COMMUNICATION_ENDPOINT + endpoint;
    }

    bool OpenConnection() {
        FinalizeConnection();
        const std::string host = Host();
        tcp::resolver::results_type endpoints;
        try {
            if (!url.valid) throw std::invalid_argument("invalid URL " + url.url);
            Common::IO::GuardDestination(host);
            tcp::resolver resolver(context);
            endpoints = resolver.resolve(host, std::to_string(url.port));
        } catch (const std::exception& error) {
            KLOG_ERR(boost::format("Resolve failed: %1%") % error.what());
            return false;
        }
        KLOG_INF(boost::format("About to connect to: %1%:%2%") % host % url.port);
        if (url.secure) stream.emplace(context, *tls);

        beast::error_code error;
        bool done = false;
        asio::async_connect(Socket(), endpoints, [&](const beast::error_code& ec, const tcp::endpoint&) {
            error = ec;
            done = true;
        });
        const bool connected = RunPhase(limits.connect, done);
        if (!connected || error) {
            FinalizeConnection();
            KLOG_ERR(boost::format("Connection time out or error: %1%") % PhaseError(error, connected));
            if (error) KLOG_ERR(boost::format("Error opening connection: %1%") % error.message());
            return false;
        }
        if (!url.secure) return true;

        try {
            Common::IO::PrepareClientTlsSession(stream->native_handle(), host);
        } catch (...) {
            FinalizeConnection();
            throw;
        }
        done = false;
        stream->async_handshake(ssl::stream_base::client, [&](const beast::error_code& ec) {
            error = ec;
            done = true;
        });
        const bool shaken = RunPhase(limits.handshake, done);
        if (!shaken || error) {
            KLOG_ERR(boost::format("handshake time out or error: %1%") % PhaseError(error, shaken));
            FinalizeConnection();
            if (error) KLOG_ERR(boost::format("Error opening connection: %1%") % error.message());
            return false;
        }
        handshaken = true;
        return true;
    }

    bool FinalizeConnection() {
        KLOG_DBG("Trying to finalize connection");
        bool result = true;
        try {
            if (url.secure && stream && handshaken && stream->next_layer().is_open()) {
                handshaken = false;
                beast::error_code error;
                bool done = false;
                stream->async_shutdown([&](const beast::error_code& ec) {
                    error = ec;
                    done = true;
                });
                if (!RunPhase(limits.shutdown, done)) {
                    KLOG_WRN("SSL shutdown timed out");
                    result = false;
                } else if (error && error != asio::error::eof && error != ssl::error::stream_truncated) {
                    KLOG_WRN(boost::format("SSL shutdown warning: %1%") % error.message());
                }
            }
            handshaken = false;
            auto& open = Socket();
            if (open.is_open()) {
                beast::error_code error;
                open.shutdown(tcp::socket::shutdown_both, error);
                if (error && error != asio::error::not_connected)
                    KLOG_WRN(boost::format("TCP shutdown warning: %1%") % error.message());
                error = {};
                open.close(error);
                if (error) KLOG_WRN(boost::format("Socket close warning: %1%") % error.message());
            }
        } catch (const std::exception& error) {
            KLOG_ERR(boost::format("Exception during connection finalization: %1%") % error.what());
            result = false;
        }
        return result;
    }

    std::string GetCurrentSocketIP() {
        std::string address;
        try {
            auto& open = Socket();
            if (open.is_open()) address = open.local_endpoint().address().to_string();
        } catch (const boost::system::system_error& error) {
            KLOG_ERR(boost::format("Error: %1%") % error.what());
        } catch (const std::exception& error) {
            KLOG_ERR(boost::format("Exception: %1%") % error.what());
        } catch (...) {
            KLOG_ERR("Error getting socket address ");
        }
        if (address.empty()) KLOG_INF("Local endpoint addresss is empty");
        return address;
    }

    void AddCommonHeaders() {
        request.set(http::field::host, url.host);
        request.set(http::field::user_agent, Common::IO::HTTP::HTTP_USER_AGENT);
        request.set(TENANT_HEADER, tenant);
        request.set(VERSION_HEADER, GetAgentVersion());
    }

    void PrepareRequest(const std::string& target) {
        request = {};
        request.method(method);
        request.target(target);
        request.version(11);
        AddCommonHeaders();
        if (!document.empty()) {
            request.body() = WithoutLineFeeds(Common::CompactJson(document));
            request.set(http::field::content_type, "application/json");
        }
        if (method == http::verb::post) request.set(http::field::content_length, std::to_string(request.body().size()));
    }

    // Logs the peer of a written request, or why the write failed; true when it was written.
    bool WriteOutcome(bool written, const beast::error_code& error) {
        std::string remote;
        if (written && !error) {
            beast::error_code ignored;
            const auto endpoint = Socket().remote_endpoint(ignored);
            if (!ignored) remote = endpoint.address().to_string();
        }
        KLOG_DBG(boost::format("Socket: %1%") % remote);
        if (written && !error) return true;
        KLOG_ERR(boost::format("Write time out or error: %1%") % PhaseError(error, written));
        if (error) KLOG_ERR(boost::format("Error processing request: %1%") % error.message());
        return false;
    }

    bool ProcessRequest(const std::string& name) {
        KLOG_DBG(boost::format("Send the Request to the remote host %1%") % name);
        beast::error_code error;
        bool done = false;
        WithStream([&](auto& s) {
            http::async_write(s, request, [&](const beast::error_code& ec, std::size_t) {
                error = ec;
                done = true;
            });
        });
        const bool written = RunPhase(limits.write, done);
        return WriteOutcome(written, error);
    }

    // Sends the request's header, then `head`, `size` bytes of `input` and `tail` as its body (the
    // Content-Length is the caller's), all within the write limit as one request. A file that ends
    // early fails the request.
    bool StreamRequest(const std::string& name, std::istream& input, const std::string& head, std::uint64_t size,
                       const std::string& tail) {
        KLOG_DBG(boost::format("Send the Request to the remote host %1%") % name);
        const auto deadline = Common::Platform::Clock().SteadyNow() + limits.write;
        beast::error_code error;
        bool written = true;
        // One write, within what is left of the limit.
        const auto write = [&](const auto& start) {
            if (!written || error) return;
            bool done = false;
            WithStream([&](auto& s) {
                start(s, [&](const beast::error_code& ec, std::size_t) {
                    error = ec;
                    done = true;
                });
            });
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Common::Platform::Clock().SteadyNow());
            written = RunPhase(std::max(left, std::chrono::milliseconds(0)), done);
        };
        http::request_serializer<http::string_body> serializer(request);
        write([&](auto& s, auto&& handler) { http::async_write_header(s, serializer, handler); });
        write([&](auto& s, auto&& handler) { asio::async_write(s, asio::buffer(head), handler); });
        std::vector<char> piece(UPLOAD_PIECE);
        for (std::uint64_t left = size; left > 0 && written && !error;) {
            const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(left, piece.size()));
            input.read(piece.data(), static_cast<std::streamsize>(want));
            const auto got = static_cast<std::size_t>(input.gcount());
            if (got != want) {
                KLOG_ERR(boost::format("Error processing request: the file ended %1% bytes early") % (left - got));
                return false;
            }
            write([&](auto& s, auto&& handler) { asio::async_write(s, asio::buffer(piece.data(), got), handler); });
            left -= got;
        }
        write([&](auto& s, auto&& handler) { asio::async_write(s, asio::buffer(tail), handler); });
        return WriteOutcome(written, error);
    }

    bool ProcessResponse() {
        beast::error_code error;
        bool done = false;
        bool completed = false;
        std::string text;
        if (method == http::verb::head) {
            headParser.emplace();
            headParser->body_limit(BODY_LIMIT);
            headParser->header_limit(HEADER_LIMIT);
            WithStream([&](auto& s) {
                http::async_read_header(s, buffer, *headParser, [&](const beast::error_code& ec, std::size_t) {
                    error = ec;
                    done = true;
                });
            });
            completed = RunPhase(limits.readHeader, done);
            if (!completed || error)
                KLOG_ERR(boost::format("Read header time out or error: %1%") % PhaseError(error, completed));
            else
                text = MessageText(headParser->get().base());
        } else {
            http::response_parser<http::string_body> parser;
            parser.body_limit(BODY_LIMIT);
            parser.header_limit(HEADER_LIMIT);
            WithStream([&](auto& s) {
                http::async_read(s, buffer, parser, [&](const beast::error_code& ec, std::size_t) {
                    error = ec;
                    done = true;
                });
            });
            completed = RunPhase(limits.read, done);
            // The parser's own limit, checked once more on what it kept.
            if (completed && !error && parser.get().body().size() > BODY_LIMIT) error = http::error::body_limit;
            if (!completed || error) {
                KLOG_ERR(boost::format("Read time out or error: %1%") % PhaseError(error, completed));
            } else {
                response = parser.release();
                RegisterIssuedGuid(response.body());
                text = MessageText(response);
            }
        }
        if (completed && !error) {
            KLOG_DBG(boost::format("HTTP Result: %1%") % ForLog(text, maskAnswerMessage));
            return true;
        }
        if (error) KLOG_ERR(boost::format("Error processing response: %1%") % error.message());
        return false;
    }

    // One exchange of `verb`; `logIt` says whether an accepted request is logged.
    bool Exchange(http::verb verb, bool logIt, const Common::IRestRequest& record, Common::IRestResponse* answer,
                  const std::string& endpoint, const std::string& operation, std::uint16_t* statusOut = nullptr) {
        method = verb;
        logRequest = logIt;
        return SendRequest(record, answer, endpoint, operation, statusOut);
    }

    // One JSON exchange on an open connection. `answer` is filled from a 200 body (not for HEAD).
    bool SendRequest(const Common::IRestRequest& record, Common::IRestResponse* answer, const std::string& endpoint,
                     const std::string& operation, std::uint16_t* statusOut = nullptr) {
        try {
            const ptree recordTree = record;
            document = (method == http::verb::get || method == http::verb::head) ? ptree() : recordTree;
            const std::string target = FullTarget(endpoint);
            PrepareRequest(target);
            if (!ProcessRequest(endpoint)) {
                KLOG_ERR(boost::format(" Unable to Process Request : %1% , %2%") % endpoint % operation);
                return false;
            }
            if (!ProcessResponse()) {
                KLOG_ERR(boost::format("Unable to Process Response: %1% , %2%") % endpoint % operation);
                return false;
            }
            // A HEAD answer's header went to the header parser; its status is the caller's to judge.
            const unsigned status = method == http::verb::head ? 200u : response.result_int();
            if (statusOut) *statusOut = static_cast<std::uint16_t>(status);
            bool result = false;
            if (status == 410) {
                KLOG_ERR(boost::format("HTTP 410 Gone on endpoint %1% \u2013 agent deprovisioned.") % endpoint);
                FinalizeConnection();
                if (deprovision) deprovision();
            }
            if (status == 200) {
                if (logRequest)
                    KLOG_INF(boost::format("%1% Request \n%2%") % operation %
                             ForLog(IndentedJson(recordTree), maskRequestMessage));
                if (method == http::verb::head) {
                    KLOG_DBG(boost::format("%1% Response Header") % operation);
                } else {
                    ptree body;
                    Common::NestingLimit::ReadJson(response.body(), body);
                    KLOG_INF(boost::format("%1% Response body: %2%") % operation %
                             ForLog(response.body(), maskAnswerMessage));
                    if (answer) *answer = body;
                }
                result = true;
            } else {
                KLOG_ERR(boost::format("%1% -> HTTP Result for %2%: %3%") % (url.host + target) % operation % status);
            }
            if (!FinalizeConnection()) KLOG_ERR(boost::format("Unable to finalize connection on %1%") % operation);
            return result;
        } catch (const std::exception& error) {
            const std::string what = error.what();
            if (what.empty())
                KLOG_ERR(boost::format("Unable to %1%.") % operation);
            else
                KLOG_ERR(boost::format("Unable to %1%. Error: %2%") % operation % ForLog(what));
            return false;
        }
    }

    bool UploadFile(const std::filesystem::path& file, bool& removeFromOutbox) {
        removeFromOutbox = false;
        method = http::verb::post;
        logRequest = false;
        std::ifstream input(file, std::ios::binary);
        if (!input.is_open()) return false;
        const std::string name = file.filename().string();

        Common::UploadFileRequest parameters;
        parameters.name = name;
        if (file.extension().string() == ".zipcore") {
            parameters.fileType = "agentdata";
            parameters.forwarded = true;
        } else {
            parameters.fileType = "";
            parameters.forwarded = false;
        }
        std::ostringstream json;
        boost::property_tree::write_json(json, static_cast<ptree>(parameters), false);
        const std::string encoded = Base64Encode(json.str());

        const std::string target = FullTarget(RestEndpoints::UPLOAD_FILE_PATH);
        KLOG_INF(boost::format("About to upload file to URL : %1%") % target);
        const auto now = Common::Platform::Clock().Now().time_since_epoch();
        const std::string boundary = (boost::format("------KorvelHTTPBoundary%1%") %
                                      std::chrono::duration_cast<std::chrono::microseconds>(now).count())
                                         .str();

        request = {};
        request.method(method);
        request.target(target);
        request.version(11);
        request.set(http::field::host, url.host);
        request.set(http::field::user_agent, Common::IO::HTTP::HTTP_USER_AGENT);
        request.set(http::field::accept, "application/json, text/javascript, */*; q=0.01");
        request.set(http::field::content_type,
                    (boost::format("%1%; %2%") % "multipart/form-data;boundary=" % boundary).str());
        request.set(http::field::cache_control, "no-cache");
        request.set("parameters", encoded);
        request.set(TENANT_HEADER, tenant);
        request.set(VERSION_HEADER, GetAgentVersion());
        // The body is the file between its framing, sent a piece at a time: a file of hundreds of
        // megabytes is never held in memory.
        const std::string head = boundary + "\r\nContent-Disposition: form-data; name=\"inputStream\"; filename=\"" +
                                 name + "\"\r\nContent-Type: application/zip\r\n\r\n";
        const std::string tail = boundary + "--\r\n\r\n";
        std::error_code sizeError;
        const std::uint64_t payloadSize = std::filesystem::file_size(file, sizeError);
        if (sizeError) {
            KLOG_ERR(boost::format("Unable to read the size of file %1%: %2%") % file.string() % sizeError.message());
            return false;
        }
        request.set(http::field::content_length, std::to_string(head.size() + payloadSize + tail.size()));

        if (!StreamRequest(UPLOAD_OPERATION, input, head, payloadSize, tail)) {
            KLOG_ERR(boost::format(" Unable to Process Request for file  %1% ") % file.string());
            return false;
        }
        if (!ProcessResponse()) {
            KLOG_ERR("Failed processing response");
            return false;
        }
        const unsigned status = response.result_int();
        if (status == 200) {
            const auto number = LeadingNumber(response.body());
            if (!number) {
                KLOG_ERR(boost::format("Response for upload file is not a number: %1%") % ForLog(response.body()));
                return false;
            }
            KLOG_DBG(boost::format("uploadfile response expected %1% and resived %2%") % payloadSize % *number);
            return *number != 0;
        }
        if (status == 204 || status == 413) {
            KLOG_WRN(boost::format("Server returned HTTP status %1%. File will be deleted from outbox: %2%") % status %
                     file.string());
            removeFromOutbox = true;
            return false;
        }
        KLOG_ERR(boost::format("HTTP Status code for upload file is not an OK(200): %1%") % status);
        return false;
    }

    std::string tenant;
    asio::io_context context;
    tcp::socket socket;
    std::optional<ssl::context> tls;
    std::optional<ssl::stream<tcp::socket>> stream;
    bool handshaken = false;
    http::request<http::string_body> request;
    http::response<http::string_body> response;
    std::optional<http::response_parser<http::string_body>> headParser;
    beast::flat_buffer buffer;
    ptree document;
    UrlHandler url;
    http::verb method = http::verb::post;
    bool logRequest = true;
    // Set for the one exchange whose answer's "message" must not reach the log.
    bool maskAnswerMessage = false;
    // Set for process messages: their "message" is the Base64 of the message, whose "response" may
    // carry a secret (a remote-control session's password); the outbox's own lines show it masked.
    bool maskRequestMessage = false;
    std::function<void()> deprovision;
    PhaseLimits limits;
};

namespace {

// Reads one "key=value" piece of a Content-Disposition value into the record.
void ReadDispositionPiece(const std::string& piece, Common::FileInformationResponseInfo& info) {
    static const std::string FILENAME = "filename=";
    static const std::string SIZE = "size=";
    static const std::string DATE = "modification-date=";
    static const std::string SHA256 = "sha256=";
    if (piece.rfind(SHA256, 0) == 0) {
        // Kept only as a digest: anything but 64 hexadecimal digits leaves the file without one.
        std::string digest = piece.substr(SHA256.size());
        if (digest.size() >= 2 && digest.front() == '"' && digest.back() == '"')
            digest = digest.substr(1, digest.size() - 2);
        info.sha256 = Common::Sha256FromHex(digest);
        return;
    }
    const auto nameAt = piece.find(FILENAME);
    const auto sizeAt = piece.find(SIZE);
    const auto dateAt = piece.find(DATE);
    if (nameAt != std::string::npos) {
        info.name = piece.substr(nameAt + FILENAME.size());
    } else if (sizeAt != std::string::npos) {
        const std::string text = piece.substr(sizeAt + SIZE.size());
        const auto size = Common::Conversions::StringConverter::ParseInteger<std::uint64_t>(text);
        if (!size) throw std::invalid_argument("Invalid size value in Content-Disposition: " + text);
        info.length = *size;
    } else if (dateAt != std::string::npos) {
        std::string date = piece.substr(dateAt + DATE.size());
        if (!date.empty() && date.front() == '"') date.erase(0, 1);
        if (!date.empty() && date.back() == '"') date.pop_back();
        if (date.empty()) throw std::invalid_argument("Empty modification-date in Content-Disposition");
        const auto comma = date.find(',');
        if (comma == std::string::npos) {
            KLOG_DBG(boost::format("No comma in date string %1%") % date);
            return;
        }
        // The date is an HTTP date, always GMT: read it as UTC whatever the machine's zone.
        const auto when = UTCStringToTimePoint(date.substr(std::min(date.size(), comma + 2)), "%d %b %Y %H:%M:%S");
        info.lastModified = wxDateTime(static_cast<time_t>(std::chrono::system_clock::to_time_t(when)));
    }
}

}  // namespace

CommunicationNodeRestClient::CommunicationNodeRestClient(const std::string& baseUrl, std::string tenantAlias,
                                                         PhaseLimits limits)
    : _impl(std::make_unique<Impl>(baseUrl, std::move(tenantAlias), limits)) {}

CommunicationNodeRestClient::~CommunicationNodeRestClient() {
    try {
        _impl->FinalizeConnection();
    } catch (...) {
        // The destructor never lets an error out.
    }
}

void CommunicationNodeRestClient::SetDeprovisionedCallback(std::function<void()> callback) {
    _impl->deprovision = std::move(callback);
}

bool CommunicationNodeRestClient::OpenConnection() { return _impl->OpenConnection(); }

std::string CommunicationNodeRestClient::GetCurrentSocketIP() { return _impl->GetCurrentSocketIP(); }

bool CommunicationNodeRestClient::FinalizeConnection() { return _impl->FinalizeConnection(); }

const UrlHandler& CommunicationNodeRestClient::Url() const { return _impl->url; }

std::optional<RegisterResponse> CommunicationNodeRestClient::Register(RegisterRequest& request) {
    KLOG_ENTER();
    RegisterResponse answer;
    const bool ok = _impl->Exchange(http::verb::post, true, request, &answer, RestEndpoints::REGISTER_PATH, "Register");
    KLOG_EXIT();
    if (!ok) return std::nullopt;
    return answer;
}

std::unique_ptr<Common::AgentInstallerInfo> CommunicationNodeRestClient::FileVersion(
    const Common::AgentInstallerRequestInfo& request) {
    KLOG_ENTER();
    auto answer = std::make_unique<Common::AgentInstallerInfo>();
    const bool ok =
        _impl->Exchange(http::verb::post, true, request, answer.get(), RestEndpoints::FILE_VERSION_PATH, "FileVersion");
    KLOG_EXIT();
    if (!ok) return nullptr;
    return answer;
}

std::unique_ptr<Common::AgentInstallerInfo> CommunicationNodeRestClient::GetRenovaAgentVersion(
    const Common::AgentInstallerRequestInfo& request) {
    KLOG_ENTER();
    auto answer = std::make_unique<Common::AgentInstallerInfo>();
    std::uint16_t status = 0;
    _impl->Exchange(http::verb::get, false, request, answer.get(), RestEndpoints::RENOVA_ENDPOINT,
                    AGENT_VERSION_OPERATION, &status);
    answer->httpStatus = status;
    KLOG_EXIT();
    return answer;
}

bool CommunicationNodeRestClient::SendProcessMessage(const Common::ProcessMessageRequest& request,
                                                     Common::ProcessMessageResponse& response) {
    KLOG_ENTER();
    // The answer to the software-delivery exchange carries the executions with their credentials.
    _impl->maskAnswerMessage = request.actionCode == SOFTWARE_DELIVERY_EXCHANGE;
    _impl->maskRequestMessage = true;
    const bool ok = _impl->Exchange(http::verb::post, true, request, &response, RestEndpoints::PROCESS_MESSAGE_PATH,
                                    "ProcessMessage");
    _impl->maskAnswerMessage = false;
    _impl->maskRequestMessage = false;
    KLOG_EXIT();
    return ok;
}

bool CommunicationNodeRestClient::UploadFile(const std::filesystem::path& file, bool& removeFromOutbox) {
    KLOG_ENTER();
    const bool ok = _impl->UploadFile(file, removeFromOutbox);
    KLOG_EXIT();
    return ok;
}

std::unique_ptr<Common::FileInformationResponseInfo> CommunicationNodeRestClient::GetFileInformation(
    const Common::FileInformationRequestInfo& request) {
    KLOG_ENTER();
    Common::DownloadFileRequestInfo download;
    download.type = static_cast<Common::DownloadFileType>(request.type);
    download.id = static_cast<std::int32_t>(request.id);
    const std::string endpoint = "/" + static_cast<std::string>(download);
    if (!_impl->Exchange(http::verb::head, true, request, nullptr, endpoint, "GetFileInformation")) {
        KLOG_WRN("Unable to send request for FileInformation");
        KLOG_EXIT();
        return nullptr;
    }
    auto info = std::make_unique<Common::FileInformationResponseInfo>();
    const auto& header = _impl->headParser->get();
    const unsigned status = header.result_int();
    KLOG_DBG(boost::format("HTTP status code for FileInformation: %1%") % status);
    KLOG_DBG(boost::format("HTTP Body for FileInformation: %1%") % "");
    info->available = status != 503;
    info->notFound = status == 404;
    for (const auto& field : header)
        KLOG_DBG(boost::format("Header item %1% : %2%") % field.name_string() % field.value());
    const auto disposition = header.find(http::field::content_disposition);
    if (disposition == header.end()) {
        KLOG_WRN("Content disposition not found on header");
    } else {
        const std::string value(disposition->value());
        KLOG_DBG(boost::format("Content disposition value: %1%") % value);
        std::size_t start = 0;
        while (start <= value.size()) {
            auto end = value.find(';', start);
            if (end == std::string::npos) end = value.size();
            ReadDispositionPiece(trim_copy(value.substr(start, end - start)), *info);
            start = end + 1;
        }
    }
    KLOG_DBG(boost::format("Result is not null. name: %1% Last ModDate: %2%") % info->name %
             (info->lastModified.IsValid() ? static_cast<long long>(info->lastModified.GetTicks()) : 0LL));
    KLOG_EXIT();
    return info;
}

}  // namespace Korvel::CORE
