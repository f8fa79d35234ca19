#pragma once

// Resource and control ids of UnInstall, shared by the resource script and
// the code.

#define IDD_UNINSTALL 102
#define IDD_ABOUTBOX 100
#define IDS_ABOUTBOX 101
#define IDR_MAINFRAME 128

// The three step check boxes.
#define IDC_STEP_FILES 1000
#define IDC_STEP_REGISTRY 1001
#define IDC_STEP_SHORTCUTS 1002

// System-menu command that shows the about box.
#define IDM_ABOUTBOX 0x0010
