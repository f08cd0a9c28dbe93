#include "app/DemoSandbox.h"

#include "clients/ExtraAuthority.h"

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
    if (m_serving) {
        return {};
    }
    std::string failure = Launch();
    if (!failure.empty()) {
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
    if (std::string failure = m_server.Start(arguments); !failure.empty()) {
        return failure;
    }
    // It writes the certificate before it names the port; without it, no answer would be trusted.
    if (!ExtraAuthority(AuthorityFile()).Loaded()) {
        return "The sandbox started but wrote no certificate authority to " + AuthorityFile() + ".";
    }
    m_serving = true;
    return {};
}

void DemoSandbox::Stop()
{
    m_serving = false;
    m_server.Stop();
    RemoveFolder();
}

void DemoSandbox::RemoveFolder()
{
    if (!m_folder.empty()) {
        std::error_code error;
        std::filesystem::remove_all(m_folder, error);
        m_folder.clear();
    }
}

} // namespace velmora
