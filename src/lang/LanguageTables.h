#pragma once

#include "lang/TranslationTable.h"

// The program's own tables, embedded from resources/lang (parsed once, on first use).
namespace LanguageTables {

// The main window (objectName "TdlgMainMenu"): main_window.tsv, with the message table
// messages.tsv as its "JvStrHolder.Strings" row.
const TranslationTable &mainWindow();
// The About window (objectName "TAbout"): about.tsv.
const TranslationTable &about();
// The data module: data_module.tsv ("LMDStrList.Items").
const TranslationTable &dataModule();
// The conversion of an earlier installation's catalogue at start: access_import.tsv ("AccessImport").
const TranslationTable &accessImport();
// The update check's own texts: update.tsv ("UpdateMessages.<name>").
const TranslationTable &update();

// The program's messages outside the windows' tables: program_messages.tsv and, by area,
// catalogue_messages.tsv, data_messages.tsv, update_messages.tsv, report_messages.tsv and
// lookup_messages.tsv
// ("ProgramMessages").
const TranslationTable &programMessages();
// One of them by name in language 1..6; the name itself when the table has no such row.
QString programMessage(const QString &name, int language);

// Every table file embedded, by file name ("about.tsv", ...).
QStringList tableFiles();

// The password dialogs' texts: password.tsv, components "PasswordDialog" (asked at start and
// before a protected file is opened) and "PasswordChange" (File > Password...).
const TranslationTable &password();
// File > Password...: password_menu.tsv, applied to the main window's action.
const TranslationTable &passwordMenu();

// The safety checks' texts (a catalogue without a needed column, a synopsis too large):
// safety.tsv, component "Safety", one row a text.
const TranslationTable &safety();
// One text of the safety table in language 1..6.
QString safetyText(const QString &name, int language);

// The language commands: languages.tsv (the questions, read by code, not applied to components).
const TranslationTable &languages();
// The main window's catalogue tools (quick filter, export, import): catalogue_tools.tsv, with
// the texts the window composes as "CatalogueTexts.Strings".
const TranslationTable &catalogueTools();
// What an import finds wrong: import_problems.tsv (read by the import, not applied to components).
const TranslationTable &importProblems();

// The printable catalogue's captions and the totals: report.tsv, one row a text ("Report.<name>").
const TranslationTable &report();
QString reportText(const QString &name, int language);
// The statistics window's texts: statistics.tsv, one row a text ("Statistics.<name>").
const TranslationTable &statistics();
QString statisticsText(const QString &name, int language);
// The main window's statistics and printing commands: print_commands.tsv, with the texts the
// window composes as "PrintTexts.Strings".
const TranslationTable &printCommands();
// The show-database lookup dialog (objectName "TLookup"): lookup.tsv, with the choice of
// database in lookup_sources.tsv.
const TranslationTable &lookup();
// The dialog of the user's own TMDB key (objectName "TShowDatabaseKey"): show_database_key.tsv.
const TranslationTable &showDatabaseKey();
// Edit > show database key...: show_database_key_menu.tsv, applied to the main window's action.
const TranslationTable &showDatabaseKeyMenu();
// The what's-new window (objectName "TWhatsNew"): whats_new.tsv, with the texts the window
// composes as "WhatsNewTexts.Strings".
const TranslationTable &whatsNew();
// View > What's new...: whats_new_menu.tsv, applied to the main window's action.
const TranslationTable &whatsNewMenu();

// ":/lang/<file>", where the table files are embedded.
QString resourcePath(const QString &file);

} // namespace LanguageTables
