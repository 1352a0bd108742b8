#pragma once

#include "data/SeriesLinks.h"
#include "lookup/ShowMapping.h"
#include "lookup/ShowSource.h"

#include <QDialog>
#include <QHash>
#include <QMap>
#include <QVariant>

class LanguageDispatcher;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;
class StringHolder;

// The lookup of a series in an online show database (object name "TLookup"; a choice of database
// when there are several, each with its credit): a search by name
// listing the candidates with a small poster, year, network, status and language; choosing one
// fetches its details once and shows the merge table, the row's current value beside the fetched
// one for each field, with a tick. Only empty fields are ticked at first; nothing changes until
// Fill in, after which chosenValues() and link() say what to put into the row.
//
// Everything arrives through the source's signals: the window keeps answering while the
// database does, and every failure is shown, worded in the window's language.
class LookupDialog : public QDialog
{
    Q_OBJECT

public:
    // The texts of the window: the ten field names, then what it says (lookup.tsv).
    enum Text {
        FirstField = 0,
        Searching = 10,
        NothingFound,
        FetchingDetails,
        CompareValues,
        NoPoster,
        EmptyValue,
        TextOfCharacters,
        PictureOfSize,
        TypeAName,
    };

    // current: the row's values by column (those of ShowMapping's columns at least); name: what to
    // search for first (searched at once when not empty). linked: the show the series was filled
    // from before; when it is of this source, its details are fetched at once, without a search
    // (a search by name stays at hand).
    // sources: the databases to choose from, the first chosen at first (the linked show's when it
    // is of one of them); the choice shows only when there are two or more.
    LookupDialog(const QList<lookup::ShowSource *> &sources, LanguageDispatcher *dispatcher, const QHash<QString, QVariant> &current,
                 const QString &name, const std::optional<SeriesLinks::Link> &linked = std::nullopt, QWidget *parent = nullptr);
    LookupDialog(lookup::ShowSource &source, LanguageDispatcher *dispatcher, const QHash<QString, QVariant> &current,
                 const QString &name, QWidget *parent = nullptr);
    ~LookupDialog() override;

    // After Fill in: the ticked columns with their fetched values, and the link to the show.
    QHash<QString, QVariant> chosenValues() const;
    SeriesLinks::Link link() const;

    // The merge shown, if a show was chosen.
    const lookup::ShowMapping *mapping() const { return m_mapping ? &*m_mapping : nullptr; }

    // The poster of a show reached by its link, fetched under this tag (no row of the list has it).
    static constexpr int LinkedShowTag = -2;

    // Starts a search with the name box's text.
    void search();

signals:
    // The merge table shows the chosen show's values (for tests and benchmarks).
    void mergeShown();
    // The candidates are listed, or the search ended in a message.
    void searchEnded();

private:
    void showCandidates(const QList<lookup::ShowRecord> &records);
    void choose(QTreeWidgetItem *item);
    void showMerge(const lookup::ShowRecord &record);
    void showFailure(const ProgramText &why);
    void showStatus(const QString &text, bool failure = false);
    void pictureArrived(int tag, const QByteArray &encoded);
    void pictureFailed(int tag, const ProgramText &why);
    void updateFillButton();
    void clearResults();
    // Makes sources[index] the database asked, its credit shown.
    void useSource(int index);
    void fetchLinked(qint64 id);
    QString shownValue(const QString &column, const QVariant &value) const;
    QString text(int index) const;
    int language() const;

    QList<lookup::ShowSource *> m_sources;
    lookup::ShowSource *m_source = nullptr;
    LanguageDispatcher *m_dispatcher;
    QHash<QString, QVariant> m_current;
    QList<lookup::ShowRecord> m_candidates;
    QMap<int, QByteArray> m_posters;      // tag (row) -> encoded poster, as fetched
    QMap<int, ProgramText> m_posterFaults; // tag (row) -> why there is none
    QHash<qint64, lookup::ShowRecord> m_details; // fetched once per show
    qint64 m_chosen = 0;
    int m_chosenRow = -1; // the candidate's row; LinkedShowTag for a show reached by its link
    std::optional<lookup::ShowMapping> m_mapping;
    std::optional<lookup::ShowRecord> m_chosenRecord;

    StringHolder *JvStrHolder = nullptr;
    QLineEdit *edName = nullptr;
    QComboBox *cmbSource = nullptr;
    QLabel *lblCredit = nullptr;
    QLabel *lblCreditTmdb = nullptr;
    QPushButton *btnSearch = nullptr;
    QTreeWidget *lstCandidates = nullptr;
    QLabel *lblStatus = nullptr;
    QTableWidget *tblMerge = nullptr;
    QPushButton *btnFill = nullptr;
    QPushButton *btnClose = nullptr;
};
