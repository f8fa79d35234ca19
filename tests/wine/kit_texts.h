// What the kit shows and records, as the tests expect it (UTF-8 here; the
// programs use GBK, so compare through Gbk()).
#pragma once

namespace wine_suite::texts {

// Installation record and Start menu.
inline constexpr const char* kRecordKey = "SoftWare\\Quorvane\\TessalyCRM";
inline constexpr const char* kMakerKey = "SoftWare\\Quorvane";
inline constexpr const char* kMenuFolder = "TessalyCRM 2.0";
inline constexpr const char* kShortcutFile = "卸载TessalyCRM.lnk";

// Wizard frame.
inline constexpr const char* kSetupTitle = "TessalyCRM安装程序";
inline constexpr const char* kBack = "上一步";
inline constexpr const char* kNext = "下一步";
inline constexpr const char* kExit = "退出安装";
inline constexpr const char* kExitDone = "安装完成";
inline constexpr const char* kNotice = "提示";
inline constexpr const char* kOtherVersion =
    "安装程序检查到您安装了本软件的其他版本，请先卸载再安装这个版本的软件！";
inline constexpr const char* kCopying = "正在拷贝文件到您的目标硬盘，请稍候。。。";
inline constexpr const char* kInstalled = "此软件已经安装到你的计算机中，您需要重新启动计算机";
inline constexpr const char* kSucceeded = "安装成功";

// Wizard pages.
inline constexpr const char* kWelcomeHeading = "欢迎使用“TessalyCRM”软件安装程序";
inline constexpr const char* kWelcomeIntro = "此向导将帮助您在计算机上安装用“TessalyCRM”软件。";
inline constexpr const char* kWelcomePlatforms =
    "本软件支持的平台有Windows NT,Windows 2000,Windows XP等基于NT技术的Windows操作系统。";
inline constexpr const char* kWelcomeFeatures =
    "本软件的主要功能模块包括：\n"
    "\n"
    "    客户关系数据库管理(客户资料、关系状况等）\n"
    "    日历和活动历史\n"
    "    销售结果和过程管理（项目管理）\n"
    "    交易管理（订单状态、执行、回款等）\n"
    "    团队建设与协同工作管理（知识管理)\n"
    "    销售费用管理（费用的申请、报销）\n"
    "    竞争分析\n"
    "    营销瓶颈分析等";
inline constexpr const char* kSummaryAbout = "TessalyCRM软件即将安装到你的计算机中。";
inline constexpr const char* kSummaryInto = "TessalyCRM 将被安装到下面的目录中";

// Uninstaller.
inline constexpr const char* kUninstallTitle = "卸载TessalyCRM";
inline constexpr const char* kUninstallIntro =
    "此卸载程序将会把“TessalyCRM”软件从你的计算机中删除。\n"
    "\n"
    "单击确定开始卸载，单击取消放弃卸载退出。\n"
    "\n"
    "卸载程序将会执行以下操作：";
inline constexpr const char* kOk = "确定";
inline constexpr const char* kCancel = "取消";
inline constexpr const char* kRemoved = "Tessaly CRM 软件已经从你的计算机中卸载了!";
inline constexpr int kIntroId = 0xffff;  // the static text has no id of its own

// The three check boxes that list the removal steps: id, text before and
// after the step has run.
struct UninstallStep {
    int id;
    const char* before;
    const char* after;
};
inline constexpr UninstallStep kUninstallSteps[] = {
    {1000, "删除应用程序文件", "删除应用程序文件成功"},
    {1001, "清理注册表", "清理注册表成功"},
    {1002, "删除程序快捷方式", "删除程序快捷方式成功"},
};

}  // namespace wine_suite::texts
