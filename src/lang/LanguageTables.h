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
// The main window's catalogue tools (quick filter, export, import): catalogue_tools.tsv, with
// the texts the window composes as "CatalogueTexts.Strings".
const TranslationTable &catalogueTools();

// ":/lang/<file>", where the table files are embedded.
QString resourcePath(const QString &file);

} // namespace LanguageTables
