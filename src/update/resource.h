// The ids of the program's resources and of the main dialog's controls.
#pragma once

constexpr unsigned IDD_LOADER_DIALOG = 102;
constexpr unsigned IDR_MAINFRAME = 128;
constexpr unsigned IDD_WARN = 130;
constexpr unsigned IDB_NOTICE = 133;

constexpr int IDC_PROGRESS = 1000;
constexpr int IDC_DOWNLOAD = 1009;
constexpr int IDC_PROGRESS_LABEL = 1017;
constexpr int IDC_STATUS_LABEL = 1018;
constexpr int IDC_STEP1 = 1019;
constexpr int IDC_STEP2 = 1020;
constexpr int IDC_STEP3 = 1021;
constexpr int IDC_STEP7 = 1022;
constexpr int IDC_FOOTER = 1023;
constexpr int IDC_STEP4 = 1025;
constexpr int IDC_STEP5 = 1026;
constexpr int IDC_STEP6 = 1027;
constexpr int IDC_FROM = 1031;
constexpr int IDC_TO = 1032;
constexpr int IDC_STATUS = 1033;

// The program's version, as its version block gives it.
constexpr const char* kProgramVersion = "1.0.0.1";
