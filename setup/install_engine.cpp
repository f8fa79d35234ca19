#include "install_engine.h"

#include <array>
#include <optional>

#include "gbk.h"
#include "install_record.h"
#include "kit_names.h"
#include "setup_ids.h"
#include "setup_texts.h"
#include "wizard_frame.h"

namespace setup {

namespace {

using Path = kit::FixedText<1024>;

constexpr char kSystemArchive[] = "TessalySys.dl_";
constexpr char kApplicationArchive[] = "TessalyCRM.dl_";
constexpr char kSystemFolder[] = "\\System32\\";
constexpr char kInstallScript[] = "\\TessalyCRM\\abc.bat";

struct TemplateFile {
    const char* templatePath;  // below the destination drive
    const char* targetPath;
};

constexpr std::array<TemplateFile, 4> kTemplates{{
    {"\\TessalyCRM\\TessalyCRM\\WEB-INF\\classes\\ordane.properties.stp",
     "\\TessalyCRM\\TessalyCRM\\WEB-INF\\classes\\ordane.properties"},
    {"\\TessalyCRM\\tomcat4\\conf\\server.xml.stp", "\\TessalyCRM\\tomcat4\\conf\\server.xml"},
    {"\\TessalyCRM\\abc.bat.stp", "\\TessalyCRM\\abc.bat"},
    {"\\TessalyCRM\\unabc.bat.stp", "\\TessalyCRM\\unabc.bat"},
}};

InstallResult Outcome(InstallOutcome outcome, std::string_view path = {}) {
    InstallResult result;
    result.outcome = outcome;
    result.path.Assign(path);
    return result;
}

}  // namespace

std::string ReplaceMarker(std::string_view text, std::string_view marker,
                          std::string_view replacement) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (!marker.empty() && text.substr(pos).starts_with(marker)) {
            out.append(replacement);
            pos += marker.size();
            continue;
        }
        const std::size_t length = kit::GbkCharLength(text, pos);
        out.append(text.substr(pos, length));
        pos += length;
    }
    return out;
}

ExpandStatus ExpandTemplate(kit::FileSystem& files, const char* templatePath,
                            const char* targetPath, std::string_view marker,
                            std::string_view replacement) {
    const std::optional<std::string> content = files.ReadAll(templatePath);
    if (!content) return ExpandStatus::kTemplateUnreadable;
    const std::string_view text(content->c_str());  // up to the first NUL byte
    if (!files.Rewrite(targetPath, ReplaceMarker(text, marker, replacement))) {
        return ExpandStatus::kTargetUnwritable;
    }
    return ExpandStatus::kDone;
}

int InstallEngine::StartInstall(WizardFrame& frame) {
    FrameWindow& window = frame.window();
    params_.window = window.Handle();
    if (!params_.destination.Assign(frame.destination().destination().view())) return -1;

    installing_ = 1;
    const bool started = services_.threads.Start([this, &window] {
        // The outcome travels to the interface thread as a window message.
        window.PostInstallResult(InstallWorker(params_));
    });
    if (!started) {
        window.ShowMessage(kErrorBeginThread, kProgramName);
        installing_ = 0;
        return -1;
    }
    frame.EnableNavigation(false);
    return 0;
}

InstallResult InstallEngine::InstallWorker(const InstallParams& params) {
    const std::string_view drive = params.destination.view();

    const std::optional<std::string> windows = services_.folders.WindowsDirectory();
    Path systemFolder;
    if (!windows || !systemFolder.Append(*windows, kSystemFolder)) {
        return Outcome(InstallOutcome::kSystemFolderUnusable);
    }

    switch (services_.unpacker.Load()) {
        case Unpacker::LoadStatus::kReady:
            break;
        case Unpacker::LoadStatus::kLibraryMissing:
            return Outcome(InstallOutcome::kLibraryMissing);
        case Unpacker::LoadStatus::kEntryMissing:
            return Outcome(InstallOutcome::kEntryMissing);
    }

    // The destination holds at most 19 bytes, so the paths below always fit.
    Path applicationFolder;
    applicationFolder.Append(drive, "\\");
    services_.unpacker.Unpack(kSystemArchive, systemFolder.c_str(), nullptr);
    services_.unpacker.Unpack(kApplicationArchive, applicationFolder.c_str(), params.window);

    for (const TemplateFile& file : kTemplates) {
        Path templatePath;
        Path targetPath;
        templatePath.Append(drive, file.templatePath);
        targetPath.Append(drive, file.targetPath);
        switch (ExpandTemplate(services_.files, templatePath.c_str(), targetPath.c_str(),
                               kDriveMarker, drive)) {
            case ExpandStatus::kDone:
                break;
            case ExpandStatus::kTemplateUnreadable:
                return Outcome(InstallOutcome::kFileFailed, templatePath.view());
            case ExpandStatus::kTargetUnwritable:
                return Outcome(InstallOutcome::kFileFailed, targetPath.view());
        }
    }

    Path script;
    script.Append(drive, kInstallScript);
    services_.executor.OpenHidden(params.window, script.c_str());
    return Outcome(InstallOutcome::kCompleted);
}

void InstallEngine::FinishInstall(WizardFrame& frame, const InstallResult& result) {
    FrameWindow& window = frame.window();
    window.Enable(true);

    if (result.outcome == InstallOutcome::kCompleted) {
        CreateStartMenuEntries(services_.folders, services_.files, services_.links,
                               services_.notifier, frame.appPath());
        window.SetItemText(IDC_EXIT, kInstallComplete);
        frame.SetStatus(kInstallSucceeded);
        window.ShowMessage(kRestartNotice, kit::kNoticeCaption);
        installing_ = 0;
        return;
    }

    // The installation did not complete: say why, and give the wizard back so
    // that the user can leave it, or put things right and press Next again.
    // When nothing was unpacked, nothing is installed either: the record
    // written at the start goes again, so that a later run of Setup is not
    // stopped by an installation that does not exist.
    if (result.outcome != InstallOutcome::kFileFailed) RemoveInstallRecord(services_.registry);
    frame.SetStatus(kInstallFailed);
    std::string message;
    switch (result.outcome) {
        case InstallOutcome::kSystemFolderUnusable:
            message = kSystemFolderTooLong;
            break;
        case InstallOutcome::kLibraryMissing:
            message = kUnpackLibraryMissing;
            break;
        case InstallOutcome::kEntryMissing:
            message = kUnpackEntryMissing;
            break;
        case InstallOutcome::kFileFailed:
        case InstallOutcome::kCompleted:
            message = std::string(kConfigFileFailed).append(result.path.view());
            break;
    }
    window.ShowMessage(message.c_str(), kit::kNoticeCaption);
    installing_ = 0;
    frame.EnableNavigation(true);
}

}  // namespace setup
