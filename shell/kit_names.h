#pragma once

// Names that Setup leaves behind and UnInstall finds again: the installation
// record in the registry, the product folder and the Start-menu entries.
// Chinese texts are GBK bytes; the UTF-8 comment beside each names the text.

namespace kit {

inline constexpr char kRecordKey[] = "SoftWare\\Quorvane\\TessalyCRM";
inline constexpr char kMakerKey[] = "SoftWare\\Quorvane";
inline constexpr char kValueAppPath[] = "AppPath";
inline constexpr char kValueUserName[] = "UserName";
inline constexpr char kValueUserPwd[] = "UserPWD";
inline constexpr char kValueVersion[] = "Version";
inline constexpr char kVersionText[] = "2.0";

// Folder of the application below the chosen drive.
inline constexpr char kProductFolder[] = "TessalyCRM";
inline constexpr char kUninstallerFile[] = "UnInstall.exe";

inline constexpr char kStartMenuFolder[] = "TessalyCRM 2.0";
// 卸载TessalyCRM
inline constexpr char kShortcutName[] = "\xd0\xb6\xd4\xd8TessalyCRM";

// 提示
inline constexpr char kNoticeCaption[] = "\xcc\xe1\xca\xbe";

}  // namespace kit
