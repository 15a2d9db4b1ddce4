/*
 * Gives compile-time strings for Qt objectNames, so that the code that sets a name and the code
 * that looks a control up by it share one spelling. Each array is inline constexpr: the header may
 * be included in many source files and all of them see one object with static storage, so a
 * pointer to it stays good for the whole run. Nothing checks the strings against each other at
 * compile time; a new one has to differ from the rest, or a lookup by name could meet two
 * controls.
 */
#pragma once

namespace gui {

// The objectNames of the window and its controls: the names the operator's instructions use
// and the tests find the controls by. They stay as they are, whatever the C++ names.
namespace objectNames {

inline constexpr char mainWindow[] = "F_main";
// The C++ name and the string differ here: a search in the running window has to use T_update, not
// startDelay.
inline constexpr char startDelay[] = "T_update";

inline constexpr char tabs[] = "PC_data";
inline constexpr char logTab[] = "TS_Log";
inline constexpr char storageTab[] = "TS_StorageData";
inline constexpr char selectionTab[] = "TS_SelectData";
inline constexpr char importTab[] = "TS_Import";
inline constexpr char processingTab[] = "TS_Processing";
inline constexpr char exportTab[] = "TS_Export";
inline constexpr char aboutTab[] = "TS_About";

inline constexpr char logView[] = "M_Log";
// The storage and selection tabs have matching sets: with the tab's own name, one string for each
// field of RecordGridPageNames. All its fields are plain const char*, so two names passed in the
// wrong order still compile and only the objectNames come out swapped.
inline constexpr char storageGrid[] = "SG_StorageData";
inline constexpr char storageCountStrip[] = "P_StorageData_Stat";
inline constexpr char storageCountLabel[] = "L_StorageData_StatLabel";
inline constexpr char selectionGrid[] = "SG_SelectData";
inline constexpr char selectionCountStrip[] = "P_SelectData_Stat";
inline constexpr char selectionCountLabel[] = "L_SelectData_StatLabel";
inline constexpr char storageSearch[] = "E_StorageData_search";
inline constexpr char storageNextProblemButton[] = "B_StorageData_nextProblem";
inline constexpr char storageProblemMessage[] = "L_StorageData_problemMessage";
inline constexpr char selectionSearch[] = "E_SelectData_search";
inline constexpr char selectionNextProblemButton[] = "B_SelectData_nextProblem";
inline constexpr char selectionProblemMessage[] = "L_SelectData_problemMessage";
inline constexpr char nextProblemAction[] = "A_nextProblem";

inline constexpr char egissoPathEdit[] = "E_ImportCsv1_openFile";
inline constexpr char pickEgissoFileButton[] = "B_ImportCsv1_openFile";
inline constexpr char importEgissoButton[] = "B_ImportCsv1_run";
inline constexpr char egissoFileDialog[] = "OD_ImportCsv1_openFile";
inline constexpr char sfrPathEdit[] = "E_ImportCsv2_openFile";
// The string does not tell the role here: by the C++ names BitBtn4 picks the file and BitBtn3 runs
// the import, so go by the constant, not by the number.
inline constexpr char pickSfrFileButton[] = "BitBtn4";
inline constexpr char importSfrButton[] = "BitBtn3";
inline constexpr char sfrFileDialog[] = "OD_ImportCsv2_openFile";
inline constexpr char recentFilesList[] = "LB_ImportRecent";

inline constexpr char enrichButton[] = "B_addSprInfo";
inline constexpr char organisationFilter[] = "CB_filter_ONMSZ";
inline constexpr char measureFilter[] = "CB_filter_Mera";
inline constexpr char snilsFilterEdit[] = "E_filter_SNILS";
// Same here: BitBtn2 selects, BitBtn1 clears the selection.
inline constexpr char selectButton[] = "BitBtn2";
inline constexpr char clearSelectionButton[] = "BitBtn1";
inline constexpr char checkButton[] = "B_checkRecords";

inline constexpr char supplierCodeEdit[] = "E_ExportKodPIRuv";
inline constexpr char exportPackageButton[] = "B_exportSelectDataToCSFile";
inline constexpr char regionalGroup[] = "GroupBox7";
inline constexpr char regionCodeEdit[] = "E_ExportKodRegiona";
// The sum choices in their order, the first offered first.
inline constexpr const char* sumChoices[] = {"RB_export_summ1", "RB_export_summ2", "RB_export_summ3",
                                             "RB_export_summ4"};
inline constexpr char exportRegionalButton[] = "B_exportSelectDataTo5Xlsx";

inline constexpr char journalTab[] = "TS_ExportJournal";
inline constexpr char journalGrid[] = "SG_ExportJournal";
inline constexpr char openJournalFolderButton[] = "B_ExportJournal_openFolder";
inline constexpr char withdrawPackageButton[] = "B_ExportJournal_withdraw";

inline constexpr char summaryTab[] = "TS_Summary";
inline constexpr char summaryScopeLabel[] = "L_Summary_scope";
inline constexpr char summaryGrid[] = "SG_Summary";
inline constexpr char refreshSummaryButton[] = "B_Summary_refresh";
inline constexpr char saveSummaryButton[] = "B_Summary_saveCsv";
inline constexpr char summarySavedLabel[] = "L_Summary_saved";
inline constexpr char summaryFileDialog[] = "SD_Summary_saveCsv";

inline constexpr char aboutContacts[] = "L_About_contacts";
inline constexpr char aboutVersion[] = "L_About_version";
inline constexpr char aboutBuildDate[] = "L_About_dataBuild";
inline constexpr char openSiteButton[] = "B_OpenOffSite";

inline constexpr char progressPanel[] = "P_Progress";
inline constexpr char progressLabel[] = "L_Progress";
inline constexpr char progressBar[] = "PB_Progress";
inline constexpr char cancelButton[] = "B_Progress_cancel";

// Here the string repeats the C++ name in whole or in part: resendQuestion holds itself,
// closeWhileRunningQuestion holds closeWhileRunning. A rename of the constant must still leave the
// string alone.
inline constexpr char closeWhileRunningQuestion[] = "closeWhileRunning";
inline constexpr char updateOfferQuestion[] = "updateOffer";
inline constexpr char resendQuestion[] = "resendQuestion";
inline constexpr char correctionsQuestion[] = "correctionsQuestion";
inline constexpr char withdrawQuestion[] = "withdrawQuestion";

// StatusLine sets this name and the next on its label and button, reading them as Latin-1; keep
// the strings to plain ASCII.
inline constexpr char statusText[] = "L_Status";
inline constexpr char openWrittenButton[] = "B_Status_open";
inline constexpr char openExportFolderButton[] = "B_Export_openFolder";
inline constexpr char checkFirstQuestion[] = "checkFirstQuestion";
inline constexpr char aboutGuide[] = "TB_About_guide";
inline constexpr char helpWindow[] = "F_help";
inline constexpr char helpGuide[] = "TB_Help_guide";

} // namespace objectNames

} // namespace gui
