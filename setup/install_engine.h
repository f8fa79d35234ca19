#pragma once

// The installation worker: unpacks the two archives through the unpacking
// library, fills the chosen drive into four configuration templates, starts
// the application's installation script and hands its outcome back to the
// interface thread, which runs the completion steps on the frame.

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "fixed_text.h"
#include "platform.h"
#include "setup_services.h"

namespace setup {

class WizardFrame;

inline constexpr char kDriveMarker[] = "<#DRIVE#>";

enum class InstallOutcome {
    kCompleted,
    kSystemFolderUnusable,  // Windows directory unknown or too long for a path
    kLibraryMissing,        // "Zipdll.dll" could not be loaded
    kEntryMissing,          // "fnZipdll" not found in it
    kFileFailed,            // a template could not be read or its target written
};

struct InstallResult {
    InstallOutcome outcome = InstallOutcome::kCompleted;
    // The file concerned, for kFileFailed.
    kit::FixedText<1024> path;
};

// What the worker reads, filled on the interface thread before it starts.
struct InstallParams {
    kit::WindowHandle window = nullptr;
    kit::FixedText<20> destination;
};

// Copy of text with every marker replaced by replacement. Matches are exact,
// start only at character boundaries of GBK and never overlap; inserted text
// is not searched again.
std::string ReplaceMarker(std::string_view text, std::string_view marker,
                          std::string_view replacement);

enum class ExpandStatus { kDone, kTemplateUnreadable, kTargetUnwritable };

// Reads the template (up to its first NUL byte), replaces the marker and
// writes the result over the existing target, which then holds exactly the
// expanded text. The template stays as it is.
ExpandStatus ExpandTemplate(kit::FileSystem& files, const char* templatePath,
                            const char* targetPath, std::string_view marker,
                            std::string_view replacement);

class InstallEngine {
public:
    explicit InstallEngine(SetupServices& services) : services_(services) {}

    // Starts the worker for the frame's destination; 0 when it runs, -1 when
    // it cannot be started (the user has been told).
    int StartInstall(WizardFrame& frame);

    // The worker's body; returns what happened.
    InstallResult InstallWorker(const InstallParams& params);

    // The completion steps, on the interface thread. After a completed run:
    // Start-menu entries, relabelled Exit button, status line, restart notice.
    // After a failure: the user is told, and may try again or leave.
    void FinishInstall(WizardFrame& frame, const InstallResult& result);

    // True from just before the worker starts until its completion steps end.
    bool installing() const { return installing_.load() != 0; }

private:
    SetupServices& services_;
    InstallParams params_;
    std::atomic<std::int32_t> installing_{0};
};

}  // namespace setup
