#pragma once

// Indices of the main window's message table ("JvStrHolder.Strings", read with
// StringHolder::at). Entries that nothing reads keep their places so the others keep theirs.
namespace MessageIndex {

constexpr int UnsavedChanges = 0;     // "Há alterações NÃO guardadas"
constexpr int NoUnsavedChanges = 1;   // "Não há alterações por guardar"
constexpr int ChangesNotSaved = 2;
constexpr int SaveNow = 3;
constexpr int Attention = 4;          // caption of questions and warnings
constexpr int Information = 5;        // caption of the update question and notice
constexpr int DeleteSeries = 6;       // format with one %s: the series name
constexpr int DeleteImage = 7;
constexpr int DeleteText = 8;
constexpr int ChangeImage = 9;
constexpr int ChangeText = 10;
constexpr int ImageFilter = 11;       // file dialog filter "description|pattern"
constexpr int RichTextFilter = 12;    // file dialog filter "description|pattern"
constexpr int FileInUse = 13;
constexpr int UnsavedOnClose = 14;
constexpr int ReallyClose = 15;
constexpr int OpenImageTitle = 16;
constexpr int OpenTextTitle = 17;
constexpr int Version = 18;
constexpr int Levels = 19;            // satisfaction legend: title, then the five level names
constexpr int VeryPoor = 20;
constexpr int Poor = 21;
constexpr int Medium = 22;
constexpr int Good = 23;
constexpr int Great = 24;
constexpr int Genres = 25;            // genre help notice: title and text
constexpr int GenreHelp = 26;
constexpr int FirstGenre = 27;        // the twenty genre names, same order in every language
constexpr int LastGenre = 46;
constexpr int GenreCount = LastGenre - FirstGenre + 1;
constexpr int Ascending = 47;
constexpr int Descending = 48;
constexpr int DatabaseError = 49;     // followed by the error text
constexpr int SortNumber = 50;
constexpr int SortSeriesName = 51;
constexpr int SortOriginalName = 52;
constexpr int SortFormat = 53;
constexpr int SortYear = 54;
constexpr int SortProducer = 55;
constexpr int SortSeasons = 56;
constexpr int SortGenre = 57;
constexpr int NewVersionAvailable = 58; // Portuguese update texts 58..62 end in a TAB
constexpr int UpdateNow = 59;
constexpr int ProgramUpdate = 60;
constexpr int NoNewVersion = 61;
constexpr int UpToDate = 62;
constexpr int Count = 63;

} // namespace MessageIndex
