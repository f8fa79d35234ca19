#pragma once

// What Setup and UnInstall must send, show and store, written out here as
// the kit defines it rather than taken from the programs' own constants, so
// that a wrong constant in a program fails the tests. Texts are GBK bytes;
// the UTF-8 comment above each names the text.

#include <cstdint>

namespace expected {

// Shell change events and flags, the Windows shell's values.
inline constexpr std::uint32_t kShcneMkdir = 0x8;
inline constexpr std::uint32_t kShcneDelete = 0x4;
inline constexpr std::uint32_t kShcneRmdir = 0x10;
inline constexpr std::uint32_t kShcneUpdateDir = 0x1000;
inline constexpr std::uint32_t kShcneInterrupt = 0x80000000;
// SHCNF_PATHA (0x1) together with SHCNF_FLUSH (0x1000).
inline constexpr std::uint32_t kPathFlush = 0x1001;

// Dialog results: IDOK and IDCANCEL.
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;

// The installation record and the maker key above it.
inline constexpr char kRecordKey[] = "SoftWare\\Quorvane\\TessalyCRM";
inline constexpr char kMakerKey[] = "SoftWare\\Quorvane";

// UnInstall's step check boxes.
inline constexpr int kStepFiles = 1000;
inline constexpr int kStepRegistry = 1001;
inline constexpr int kStepShortcuts = 1002;

// Texts both programs share.
// 提示
inline constexpr char kNoticeCaption[] = "\xcc\xe1\xca\xbe";
// 卸载TessalyCRM
inline constexpr char kShortcutName[] = "\xd0\xb6\xd4\xd8TessalyCRM";

// Setup.
// TessalyCRM安装程序
inline constexpr char kSetupTitle[] = "TessalyCRM\xb0\xb2\xd7\xb0\xb3\xcc\xd0\xf2";
// 安装程序检查到您安装了本软件的其他版本，请先卸载再安装这个版本的软件！
inline constexpr char kOtherVersionInstalled[] =
    "\xb0\xb2\xd7\xb0\xb3\xcc\xd0\xf2\xbc\xec\xb2\xe9\xb5\xbd\xc4\xfa\xb0\xb2\xd7\xb0\xc1\xcb\xb1"
    "\xbe\xc8\xed\xbc\xfe\xb5\xc4\xc6\xe4\xcb\xfb\xb0\xe6\xb1\xbe\xa3\xac\xc7\xeb\xcf\xc8\xd0\xb6"
    "\xd4\xd8\xd4\xd9\xb0\xb2\xd7\xb0\xd5\xe2\xb8\xf6\xb0\xe6\xb1\xbe\xb5\xc4\xc8\xed\xbc\xfe\xa3"
    "\xa1";
// 请选择正确的安装路径
inline constexpr char kChooseCorrectPath[] =
    "\xc7\xeb\xd1\xa1\xd4\xf1\xd5\xfd\xc8\xb7\xb5\xc4\xb0\xb2\xd7\xb0\xc2\xb7\xbe\xb6";
// 正在拷贝文件到您的目标硬盘，请稍候。。。
inline constexpr char kCopyingFiles[] =
    "\xd5\xfd\xd4\xda\xbf\xbd\xb1\xb4\xce\xc4\xbc\xfe\xb5\xbd\xc4\xfa\xb5\xc4\xc4\xbf\xb1\xea\xd3"
    "\xb2\xc5\xcc\xa3\xac\xc7\xeb\xc9\xd4\xba\xf2\xa1\xa3\xa1\xa3\xa1\xa3";
// 安装完成
inline constexpr char kInstallComplete[] = "\xb0\xb2\xd7\xb0\xcd\xea\xb3\xc9";
// 安装成功
inline constexpr char kInstallSucceeded[] = "\xb0\xb2\xd7\xb0\xb3\xc9\xb9\xa6";
// 此软件已经安装到你的计算机中，您需要重新启动计算机
inline constexpr char kRestartNotice[] =
    "\xb4\xcb\xc8\xed\xbc\xfe\xd2\xd1\xbe\xad\xb0\xb2\xd7\xb0\xb5\xbd\xc4\xe3\xb5\xc4\xbc\xc6\xcb"
    "\xe3\xbb\xfa\xd6\xd0\xa3\xac\xc4\xfa\xd0\xe8\xd2\xaa\xd6\xd8\xd0\xc2\xc6\xf4\xb6\xaf\xbc\xc6"
    "\xcb\xe3\xbb\xfa";

// UnInstall.
// 删除应用程序文件成功
inline constexpr char kFilesRemoved[] =
    "\xc9\xbe\xb3\xfd\xd3\xa6\xd3\xc3\xb3\xcc\xd0\xf2\xce\xc4\xbc\xfe\xb3\xc9\xb9\xa6";
// 清理注册表成功
inline constexpr char kRegistryCleaned[] =
    "\xc7\xe5\xc0\xed\xd7\xa2\xb2\xe1\xb1\xed\xb3\xc9\xb9\xa6";
// 删除程序快捷方式成功
inline constexpr char kShortcutsRemoved[] =
    "\xc9\xbe\xb3\xfd\xb3\xcc\xd0\xf2\xbf\xec\xbd\xdd\xb7\xbd\xca\xbd\xb3\xc9\xb9\xa6";
// Tessaly CRM 软件已经从你的计算机中卸载了!
inline constexpr char kRemovedNotice[] =
    "Tessaly CRM "
    "\xc8\xed\xbc\xfe\xd2\xd1\xbe\xad\xb4\xd3\xc4\xe3\xb5\xc4\xbc\xc6\xcb\xe3\xbb\xfa\xd6\xd0\xd0"
    "\xb6\xd4\xd8\xc1\xcb!";

}  // namespace expected
