/*
 * Runs the sandbox marketplace as a ChildServer over https and keeps the state of one run: a
 * private temporary folder, into which the sandbox writes its authority's certificate, and the
 * hash of the key it serves. Start goes through MakeFolder, Launch and ChildServer::Start, whose
 * proof is a TLS handshake that trusts that certificate alone. Any failure leads to Stop, which
 * clears the state, stops the process and removes the folder. SiteRoot, CaFile and ServedKeyHash
 * give values only while m_serving is set.
 */
#include "app/DemoSandbox.h"

#include <QCryptographicHash>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <utility>

namespace velmora {

namespace {

constexpr const char *kSandboxName = "velmora-sandbox";
// The run's folder in the temporary folder, and the authority's certificate in it.
constexpr const char *kFolderPattern = "velmora-demo-XXXXXX";
constexpr const char *kCaFileName = "ca.pem";

} // namespace

DemoSandbox::DemoSandbox(std::filesystem::path program,
                         std::vector<std::string> arguments,
                         std::chrono::milliseconds startLimit)
    : m_arguments(std::move(arguments))
    , m_startLimit(startLimit)
    , m_server("sandbox", std::move(program), startLimit)
{}

DemoSandbox::~DemoSandbox()
{
    Stop();
}

std::filesystem::path DemoSandbox::BesideThisProgram()
{
    return ChildServer::BesideThisProgram(kSandboxName);
}

std::string DemoSandbox::SiteRoot() const
{
    return m_serving ? "https://127.0.0.1:" + std::to_string(m_server.Port()) + "/" : std::string();
}

std::string DemoSandbox::CaFile() const
{
    return m_serving ? AuthorityFile() : std::string();
}

std::string DemoSandbox::ServedKeyHash() const
{
    return m_serving ? m_servedKeyHash : std::string();
}

std::string DemoSandbox::AuthorityFile() const
{
    return (m_folder / kCaFileName).string();
}

std::string DemoSandbox::MakeFolder()
{
    std::error_code error;
    std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
    if (error) {
        temporary = "/tmp";
    }
    // mkdtemp replaces the trailing XXXXXX in place, so the pattern goes into a std::string whose
    // buffer it can change through data().
    std::string folder = (temporary / kFolderPattern).string();
    // Made for this user alone (mode 0700), under a name nobody had before.
    if (::mkdtemp(folder.data()) == nullptr) {
        return "The sandbox's folder could not be made in " + temporary.string() + ": "
                + std::strerror(errno);
    }
    m_folder = folder;
    return {};
}

std::string DemoSandbox::Start()
{
    // A second call while serving does nothing and keeps the same port and folder.
    if (m_serving) {
        return {};
    }
    std::string failure = Launch();
    if (!failure.empty()) {
        // A failure after the folder was made must leave neither the folder nor a half-started
        // process behind; Stop undoes both.
        Stop();
    }
    return failure;
}

std::string DemoSandbox::Launch()
{
    if (std::string failure = MakeFolder(); !failure.empty()) {
        return failure;
    }
    // The authority's file and the port come last, so that no argument given can choose them:
    // the sandbox writes into this run's folder and takes a free port.
    std::vector<std::string> arguments = m_arguments;
    arguments.insert(arguments.end(),
                     {"--https", "--ca-file", AuthorityFile(), "--port", "0", "--quiet"});
    const auto prove = [this](int port) {
        return ProveServing(port);
    };
    if (std::string failure = m_server.Start(arguments, prove); !failure.empty()) {
        return failure;
    }
    m_serving = true;
    return {};
}

std::string DemoSandbox::ProveServing(int port)
{
    // It writes the certificate before it names the port; without it, no answer would be trusted.
    const QList<QSslCertificate> authority =
            QSslCertificate::fromPath(QString::fromStdString(AuthorityFile()));
    if (authority.isEmpty()) {
        return "The sandbox started but wrote no certificate authority to " + AuthorityFile() + ".";
    }
    QSslConfiguration trust = QSslConfiguration::defaultConfiguration();
    trust.setCaCertificates(authority);
    trust.setPeerVerifyMode(QSslSocket::VerifyPeer);
    QSslSocket socket;
    socket.setSslConfiguration(trust);
    socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), static_cast<quint16>(port));
    // The handshake is bounded by the start limit too, so a sandbox that accepts a connection but
    // never completes TLS still fails.
    if (!socket.waitForEncrypted(static_cast<int>(m_startLimit.count()))) {
        return "The sandbox started but does not serve this run's certificate on the port it "
               "named ("
                + std::to_string(port) + "): " + socket.errorString().toStdString();
    }
    // Taken from the certificate that just passed verification against this run's authority, so
    // the hash names the key that this run's sandbox serves.
    m_servedKeyHash = QCryptographicHash::hash(socket.peerCertificate().publicKey().toDer(),
                                               QCryptographicHash::Sha256)
                              .toBase64()
                              .toStdString();
    return {};
}

void DemoSandbox::Stop()
{
    // Called by the destructor and after a failed start as well, so each step does nothing when
    // there is nothing to undo.
    m_serving = false;
    m_servedKeyHash.clear();
    m_server.Stop();
    RemoveFolder();
}

void DemoSandbox::RemoveFolder()
{
    if (!m_folder.empty()) {
        std::error_code error;
        // Errors are ignored; the path is cleared either way, so a later Stop does not try again.
        std::filesystem::remove_all(m_folder, error);
        m_folder.clear();
    }
}

} // namespace velmora
