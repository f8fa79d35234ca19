#pragma once

// Resource and control ids of Setup, shared by the resource script and the
// code.

#define IDD_WIZARD_FRAME 102
#define IDD_WELCOME_PAGE 129
#define IDD_AGREEMENT_PAGE 130
#define IDD_ACCOUNT_PAGE 131
#define IDD_DESTINATION_PAGE 132
#define IDD_SUMMARY_PAGE 133
#define IDI_SETUP 136
#define IDB_BANNER 142

// Frame
#define IDC_NEXT 1000
#define IDC_BACK 1001
#define IDC_PAGE_AREA 1003
// The Exit button carries the dialog's OK command (IDOK).
#define IDC_EXIT 1

// Welcome page
#define IDC_WELCOME_HEADING 1010
#define IDC_WELCOME_INTRO 1011
#define IDC_WELCOME_FEATURES 1012
#define IDC_WELCOME_PLATFORMS 1013

// Agreement page
#define IDC_AGREEMENT_TEXT 1005
#define IDC_ACCEPT 1006
#define IDC_DECLINE 1007

// Account page
#define IDC_ACCOUNT_INSTRUCTION 1012
#define IDC_USER_NAME 1007
#define IDC_USER_PASSWORD 1011

// Destination page
#define IDC_DRIVE_LIST 1016
#define IDC_DESTINATION 1008

// Summary page
#define IDC_SUMMARY_ABOUT 1015
#define IDC_SUMMARY_INTO 1014
#define IDC_SUMMARY_DIRECTORY 1011
#define IDC_SUMMARY_STATUS 1016

// Private message through which the unpacking library may put a text
// (wParam: NUL-terminated ANSI text) into the summary page's status line.
#define WM_SETUP_STATUS 0x0508
// Private message that hands the worker's outcome to the interface thread
// (lParam: an InstallResult the receiver takes ownership of).
#define WM_SETUP_DONE 0x0509
