/*
 * Builds and runs the show lookup dialog. The user searches one of the given ShowSources by name,
 * picks a candidate, compares its fetched values with the series' current ones in the merge table
 * and ticks which to fill. Sources answer through signals, connected only for the source in use.
 * searched fills the list and starts one poster fetch per row, detailsFetched caches records by id
 * and shows the chosen one, and pictureFetched or pictureFailed attach posters by row tag.
 * m_chosen, m_chosenRow, m_mapping and m_chosenRecord describe the shown show, and chosenValues()
 * and link() read them after acceptance.
 */
#include "ui/lookup/LookupDialog.h"

#include "lang/LanguageDispatcher.h"
#include "lang/LanguageTables.h"
#include "lang/StringHolder.h"
#include "lookup/PosterPicture.h"
#include "rtf/RtfReader.h"
#include "ui/texts/Translator.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>

using namespace lookup;

namespace {

// Candidate icon size, also passed to posterBitmap when a list poster is decoded.
constexpr QSize ListPoster(34, 48);
constexpr QSize MergePicture(60, 84);
constexpr int ShownSynopsis = 90; // characters of a synopsis shown in the merge table
// Each candidate item keeps its index into m_candidates under this role, which choose() reads
// back.
constexpr int RecordRole = Qt::UserRole;

template <typename T>
T *named(T *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// Only BMP data decodes; anything else gives a null pixmap, so no icon. Scaling keeps the aspect
// ratio: a 400 x 960 bitmap fits the 34 x 48 box as 20 x 48.
QPixmap thumbnail(const QByteArray &bitmap, QSize box)
{
    const QImage image = QImage::fromData(bitmap, "BMP");
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

} // namespace

LookupDialog::LookupDialog(ShowSource &source, LanguageDispatcher *dispatcher, const QHash<QString, QVariant> &current,
                           const QString &name, QWidget *parent)
    : LookupDialog(QList<ShowSource *>{&source}, dispatcher, current, name, std::nullopt, parent)
{
}

LookupDialog::LookupDialog(const QList<ShowSource *> &sources, LanguageDispatcher *dispatcher, const QHash<QString, QVariant> &current,
                           const QString &name, const std::optional<SeriesLinks::Link> &linked, QWidget *parent)
    : QDialog(parent)
    , m_sources(sources)
    , m_dispatcher(dispatcher)
    , m_current(current)
{
    setObjectName(QStringLiteral("TLookup"));
    resize(900, 800);
    auto *column = new QVBoxLayout(this);

    auto *searchRow = new QHBoxLayout;
    auto *lblName = named(new QLabel(this), "lblName");
    edName = named(new QLineEdit(name, this), "edName");
    edName->setMaxLength(255);
    lblName->setBuddy(edName);
    btnSearch = named(new QPushButton(this), "btnSearch");
    searchRow->addWidget(lblName);
    searchRow->addWidget(edName, 1);
    searchRow->addWidget(btnSearch);
    auto *lblSource = named(new QLabel(this), "lblSource");
    cmbSource = named(new QComboBox(this), "cmbSource");
    for (const ShowSource *each : m_sources)
        cmbSource->addItem(each->name());
    lblSource->setBuddy(cmbSource);
    searchRow->addWidget(lblSource);
    searchRow->addWidget(cmbSource);
    lblSource->setVisible(m_sources.size() > 1);
    cmbSource->setVisible(m_sources.size() > 1);
    column->addLayout(searchRow);

    column->addWidget(named(new QLabel(this), "lblCandidates"));
    lstCandidates = named(new QTreeWidget(this), "lstCandidates");
    lstCandidates->setColumnCount(5);
    lstCandidates->setRootIsDecorated(false);
    lstCandidates->setIconSize(ListPoster);
    lstCandidates->setUniformRowHeights(true);
    lstCandidates->header()->setStretchLastSection(false);
    lstCandidates->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int section = 1; section < 5; ++section)
        lstCandidates->header()->setSectionResizeMode(section, QHeaderView::ResizeToContents);
    column->addWidget(lstCandidates, 1);

    lblStatus = named(new QLabel(this), "lblStatus");
    lblStatus->setWordWrap(true);
    column->addWidget(lblStatus);

    column->addWidget(named(new QLabel(this), "lblMerge"));
    // One row per filled column, in filledColumns() order; every later loop maps a row index to
    // its column this way.
    tblMerge = named(new QTableWidget(int(filledColumns().size()), 4, this), "tblMerge");
    tblMerge->setHorizontalHeaderLabels(QStringList(4, QString())); // worded by the table
    tblMerge->verticalHeader()->hide();
    tblMerge->setSelectionMode(QAbstractItemView::NoSelection);
    tblMerge->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tblMerge->setIconSize(MergePicture);
    tblMerge->setWordWrap(false);
    // Rows are the font height plus 8 pixels, and the minimum height below counts with the same
    // figure.
    tblMerge->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    tblMerge->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    tblMerge->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    tblMerge->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    tblMerge->horizontalHeader()->setSectionResizeMode(3, QHeaderView::ResizeToContents);
    for (int row = 0; row < tblMerge->rowCount(); ++row) {
        auto *field = new QTableWidgetItem;
        // Without ItemIsEnabled the tick box shows but cannot be changed until showMerge offers a
        // value for the row.
        field->setFlags(Qt::ItemIsUserCheckable);
        field->setCheckState(Qt::Unchecked);
        tblMerge->setItem(row, 0, field);
        for (int cell = 1; cell < 4; ++cell)
            tblMerge->setItem(row, cell, new QTableWidgetItem);
    }
    // Only the picture row is taller, at 84 + 6 = 90 pixels. The minimum height set next adds it
    // to the others: with 10 rows, a 16-pixel font and a 24-pixel header, that is 9 x 24 + 90 + 24
    // + 4 = 334 pixels.
    tblMerge->setRowHeight(int(filledColumns().indexOf(QStringLiteral("imagem"))), MergePicture.height() + 6);
    // Every field in sight at the designed size: the rows, the picture's and the header.
    tblMerge->setMinimumHeight((tblMerge->rowCount() - 1) * (fontMetrics().height() + 8) + MergePicture.height() + 6
                               + tblMerge->horizontalHeader()->sizeHint().height() + 4);
    column->addWidget(tblMerge, 0);

    auto *bottom = new QHBoxLayout;
    lblCredit = named(new QLabel(this), "lblCredit");
    lblCreditTmdb = named(new QLabel(this), "lblCreditTmdb");
    // Both credits are rich text whose links open outside the program; useSource() shows the
    // credit of the source in use.
    for (QLabel *credit : {lblCredit, lblCreditTmdb}) {
        credit->setOpenExternalLinks(true);
        credit->setTextFormat(Qt::RichText);
        credit->setWordWrap(true);
        bottom->addWidget(credit, 1);
    }
    btnFill = named(new QPushButton(this), "btnFill");
    btnClose = named(new QPushButton(this), "btnClose");
    bottom->addWidget(btnFill);
    bottom->addWidget(btnClose);
    column->addLayout(bottom);

    // The lookup message table in the active language; text() reads it by index.
    JvStrHolder = new StringHolder(LanguageTables::lookup(), QStringLiteral("JvStrHolder.Strings"), dispatcher, this);
    auto *siLang = new Translator(this, LanguageTables::lookup(), dispatcher);
    siLang->setObjectName(QStringLiteral("siLang"));

    // Names each merge row from the message table, from FirstField onward, and redraws a merge on
    // show, so a language switch rewords both. It runs now and on every stringsChanged.
    const auto nameFields = [this] {
        for (int row = 0; row < tblMerge->rowCount(); ++row)
            tblMerge->item(row, 0)->setText(text(FirstField + row));
        if (m_chosenRecord && m_mapping)
            showMerge(*m_chosenRecord);
    };
    nameFields();
    connect(JvStrHolder, &StringHolder::stringsChanged, this, nameFields);

    connect(btnSearch, &QPushButton::clicked, this, &LookupDialog::search);
    connect(edName, &QLineEdit::returnPressed, this, &LookupDialog::search);
    connect(lstCandidates, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) { choose(item); });
    // Each tick the user changes re-evaluates Fill; showMerge blocks this signal while it sets
    // ticks and then updates once itself.
    connect(tblMerge, &QTableWidget::itemChanged, this, &LookupDialog::updateFillButton);
    connect(btnFill, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    btnSearch->setDefault(true);
    btnFill->setEnabled(false);

    // The linked show's database first, when it is one of them.
    int first = 0;
    // The last source whose name equals the link's wins; with no link or no match, the first
    // source is used.
    for (int index = 0; linked && index < m_sources.size(); ++index) {
        if (m_sources[index]->name() == linked->source)
            first = index;
    }
    cmbSource->setCurrentIndex(first);
    useSource(first);
    // Connected only after the first source is set, so that first choice starts no search here; a
    // later switch searches the same name at once.
    connect(cmbSource, &QComboBox::currentIndexChanged, this, [this](int index) {
        useSource(index);
        search();
    });

    // Three ways in: a linked show of the source in use is fetched by its id, an empty name only
    // prompts, and any other name is searched.
    if (linked && linked->source == m_source->name() && linked->showId > 0)
        fetchLinked(linked->showId);
    else if (name.trimmed().isEmpty())
        showStatus(text(TypeAName));
    else
        search();
}

LookupDialog::~LookupDialog()
{
    // The sources belong to the caller and may outlive the dialog, so their pending requests are
    // stopped and their signals to it cut.
    for (ShowSource *source : std::as_const(m_sources)) {
        source->cancel();
        source->disconnect(this);
    }
}

void LookupDialog::useSource(int index)
{
    if (index < 0 || index >= m_sources.size())
        return;
    // The previous source's requests and signals are dropped, so its late answers cannot reach
    // this dialog.
    if (m_source) {
        m_source->cancel();
        m_source->disconnect(this);
    }
    m_source = m_sources[index];
    clearResults();
    m_details.clear(); // ids are the database's own
    lblCredit->setVisible(m_source->name() == QLatin1String("TVmaze"));
    lblCreditTmdb->setVisible(m_source->name() == QLatin1String("TMDB"));
    connect(m_source, &ShowSource::searched, this, &LookupDialog::showCandidates);
    connect(m_source, &ShowSource::detailsFetched, this, [this](const ShowRecord &record) {
        m_details.insert(record.id, record);
        if (record.id != m_chosen)
            return;
        // A show reached by its link has no row in the list to have fetched its poster.
        if (m_chosenRow == LinkedShowTag && !m_posters.contains(LinkedShowTag) && !m_posterFaults.contains(LinkedShowTag)) {
            // An empty fault records that there is no poster, so the check above stops it being
            // asked for again; a fetched poster is stored under LinkedShowTag as a row's would be.
            if (record.imageMedium.isEmpty())
                m_posterFaults.insert(LinkedShowTag, {});
            else
                m_source->fetchPicture(record.imageMedium, LinkedShowTag);
        }
        showMerge(record);
    });
    connect(m_source, &ShowSource::failed, this, &LookupDialog::showFailure);
    connect(m_source, &ShowSource::waiting, this, [this](int seconds) {
        showStatus(ProgramText("LookupWaiting", {ProgramText::verbatim(m_source->name()), ProgramText::number(seconds)})
                       .in(language()));
    });
    connect(m_source, &ShowSource::pictureFetched, this, &LookupDialog::pictureArrived);
    connect(m_source, &ShowSource::pictureFailed, this, &LookupDialog::pictureFailed);

}

int LookupDialog::language() const
{
    return m_dispatcher ? m_dispatcher->ActiveLanguage() : LanguageDispatcher::Portuguese;
}

QString LookupDialog::text(int index) const
{
    return JvStrHolder->at(index);
}

void LookupDialog::showStatus(const QString &message, bool failure)
{
    lblStatus->setStyleSheet(failure ? QStringLiteral("color: #b00000;") : QString());
    lblStatus->setText(message);
}

void LookupDialog::showFailure(const ProgramText &why)
{
    showStatus(why.in(language()), true);
    emit searchEnded();
}

void LookupDialog::search()
{
    const QString name = edName->text().trimmed();
    if (name.isEmpty()) {
        showStatus(text(TypeAName));
        return;
    }
    // The list, posters and merge of the last search are dropped and the source's requests
    // cancelled before the new search.
    clearResults();
    showStatus(text(Searching));
    m_source->search(name);
}

void LookupDialog::fetchLinked(qint64 id)
{
    clearResults();
    m_chosen = id;
    // LinkedShowTag is the chosen row's tag here, since the show has no row in the list; its
    // poster and fault are kept under the same tag.
    m_chosenRow = LinkedShowTag;
    showStatus(text(FetchingDetails));
    m_source->fetchDetails(id);
}

void LookupDialog::clearResults()
{
    m_source->cancel();
    lstCandidates->clear();
    m_candidates.clear();
    m_posters.clear();
    m_posterFaults.clear();
    m_chosen = 0;
    m_chosenRow = -1;
    m_mapping.reset();
    m_chosenRecord.reset();
    for (int row = 0; row < tblMerge->rowCount(); ++row) {
        tblMerge->item(row, 0)->setCheckState(Qt::Unchecked);
        tblMerge->item(row, 0)->setFlags(Qt::ItemIsUserCheckable);
        for (int cell = 1; cell < 4; ++cell) {
            tblMerge->item(row, cell)->setText(QString());
            tblMerge->item(row, cell)->setIcon(QIcon());
        }
    }
    updateFillButton();
}

void LookupDialog::showCandidates(const QList<ShowRecord> &records)
{
    m_candidates = records;
    lstCandidates->clear();
    QPixmap none(ListPoster);
    none.fill(Qt::transparent);
    for (qsizetype row = 0; row < records.size(); ++row) {
        const ShowRecord &record = records[row];
        auto *item = new QTreeWidgetItem(lstCandidates);
        item->setText(0, record.name);
        item->setText(1, record.premiered.isValid() ? QString::number(record.premiered.year()) : QString());
        item->setText(2, record.producer());
        item->setText(3, record.status);
        item->setText(4, record.language);
        item->setData(0, RecordRole, int(row));
        item->setIcon(0, QIcon(none));
        if (record.imageMedium.isEmpty()) {
            item->setToolTip(0, text(NoPoster));
            // A record without a poster URL is marked with an empty fault at once, so the merge
            // later shows the NoPoster note.
            m_posterFaults.insert(int(row), {});
        } else {
            m_source->fetchPicture(record.imageMedium, int(row));
        }
    }
    showStatus(records.isEmpty() ? text(NothingFound) : QString());
    emit searchEnded();
}

void LookupDialog::pictureArrived(int tag, const QByteArray &encoded)
{
    m_posters.insert(tag, encoded);
    // A tag with no list item at that index only keeps the bytes for the merge.
    if (QTreeWidgetItem *item = lstCandidates->topLevelItem(tag)) {
        try {
            // A poster that fails to decode keeps the placeholder and puts the reason in the
            // tooltip.
            item->setIcon(0, QIcon(thumbnail(posterBitmap(encoded, ListPoster), ListPoster)));
        } catch (const LookupError &error) {
            item->setToolTip(0, error.text().in(language()));
        }
    }
    // If the poster belongs to the show in the merge, the table is rebuilt to offer it, and the
    // user's ticks are kept.
    if (tag == m_chosenRow && m_chosenRecord)
        showMerge(*m_chosenRecord);
}

void LookupDialog::pictureFailed(int tag, const ProgramText &why)
{
    m_posterFaults.insert(tag, why);
    if (QTreeWidgetItem *item = lstCandidates->topLevelItem(tag))
        item->setToolTip(0, why.in(language()));
    if (tag == m_chosenRow && m_chosenRecord)
        showMerge(*m_chosenRecord);
}

void LookupDialog::choose(QTreeWidgetItem *item)
{
    if (!item)
        return;
    const int row = item->data(0, RecordRole).toInt();
    if (row < 0 || row >= m_candidates.size())
        return;
    m_chosenRow = row;
    m_chosen = m_candidates[row].id;
    // The old merge goes first, so Fill is off while the details load.
    m_mapping.reset();
    m_chosenRecord.reset();
    updateFillButton();
    // Details fetched before for this id are shown at once, without a new request.
    if (const auto fetched = m_details.constFind(m_chosen); fetched != m_details.constEnd()) {
        showMerge(*fetched);
        return;
    }
    showStatus(text(FetchingDetails));
    m_source->fetchDetails(m_chosen);
}

QString LookupDialog::shownValue(const QString &column, const QVariant &value) const
{
    if (isEmptyValue(value))
        return text(EmptyValue);
    if (column == QLatin1String("imagem")) {
        // A picture is shown by its pixel size; data that is not BMP gives a null image, whose
        // width and height are 0.
        const QImage image = QImage::fromData(value.toByteArray(), "BMP");
        return ProgramText::filledIn(text(PictureOfSize), {QString::number(image.width()), QString::number(image.height())});
    }
    if (column == QLatin1String("texto")) {
        // The RTF bytes become plain text with whitespace collapsed; a 200-character synopsis
        // shows its first 90 characters and an ellipsis.
        QString plain = rtfToPlainText(value.toString().toLatin1()).simplified();
        if (plain.size() > ShownSynopsis)
            plain = plain.left(ShownSynopsis) + QStringLiteral("…");
        return plain;
    }
    if (column == QLatin1String("genero"))
        return value.toString().split(QLatin1Char(',')).join(QStringLiteral(", "));
    return value.toString();
}

void LookupDialog::showMerge(const ShowRecord &record)
{
    // The poster the list fetched is the one the merge offers: fetched once, decoded here with
    // its limits.
    QByteArray poster;
    // An empty fault when none was recorded for the chosen row.
    ProgramText posterFault = m_posterFaults.value(m_chosenRow);
    if (m_posters.contains(m_chosenRow)) {
        try {
            // Decoded from the bytes the list already fetched, this time without a size; a
            // decoding error replaces the recorded fault.
            poster = posterBitmap(m_posters.value(m_chosenRow));
        } catch (const LookupError &error) {
            posterFault = error.text();
        }
    }
    // m_mapping and m_chosenRecord are set and reset together, so the record is read only when a
    // merge exists. Ticks are taken afresh for a new show or a first showing.
    const bool firstShown = !m_mapping || m_chosenRecord->id != record.id;
    // Ticks the user changed stay as they are when the same show is shown again (a poster that
    // arrived late, a language switch).
    QHash<QString, Qt::CheckState> ticks;
    if (!firstShown) {
        for (int row = 0; row < tblMerge->rowCount(); ++row)
            ticks.insert(filledColumns().at(row), tblMerge->item(row, 0)->checkState());
    }
    m_chosenRecord = record;
    // Rebuilt on every call, with the active language and the poster as it stands now.
    m_mapping = mapShow(record, language(), poster);
    const QStringList ticked = columnsToFill(*m_mapping, m_current, false);
    // Keeps itemChanged quiet while the ticks are set; updateFillButton runs once at the end
    // instead.
    const QSignalBlocker quiet(tblMerge);
    for (int row = 0; row < tblMerge->rowCount(); ++row) {
        const QString &column = filledColumns().at(row);
        const ProposedValue *proposed = m_mapping->find(column);
        const QVariant fetched = proposed ? proposed->value : QVariant();
        QTableWidgetItem *field = tblMerge->item(row, 0);
        const bool offered = !isEmptyValue(fetched);
        // A column with no fetched value shows its row but cannot be ticked.
        field->setFlags(offered ? Qt::ItemIsUserCheckable | Qt::ItemIsEnabled : Qt::ItemIsUserCheckable);
        const Qt::CheckState state = offered && ticked.contains(column) ? Qt::Checked : Qt::Unchecked;
        // Example: the user unticks genero and then the poster arrives. The same show is rebuilt
        // and genero stays unticked, whereas a newly chosen show gets the proposed ticks.
        field->setCheckState(offered ? ticks.value(column, state) : Qt::Unchecked);
        tblMerge->item(row, 1)->setText(shownValue(column, m_current.value(column)));
        tblMerge->item(row, 2)->setText(offered ? shownValue(column, fetched) : text(EmptyValue));
        QString note = proposed && !proposed->note.isEmpty() ? proposed->note.in(language()) : QString();
        if (column == QLatin1String("imagem")) {
            tblMerge->item(row, 1)->setIcon(QIcon(thumbnail(m_current.value(column).toByteArray(), MergePicture)));
            tblMerge->item(row, 2)->setIcon(QIcon(thumbnail(poster, MergePicture)));
            if (!offered)
                note = posterFault.isEmpty() ? text(NoPoster) : posterFault.in(language());
        }
        tblMerge->item(row, 3)->setText(note);
        tblMerge->item(row, 3)->setToolTip(note);
        tblMerge->item(row, 1)->setToolTip(tblMerge->item(row, 1)->text());
        tblMerge->item(row, 2)->setToolTip(tblMerge->item(row, 2)->text());
    }
    updateFillButton();
    showStatus(ProgramText::filledIn(text(CompareValues), {record.name}));
    emit mergeShown();
}

void LookupDialog::updateFillButton()
{
    bool any = false;
    for (int row = 0; m_mapping && row < tblMerge->rowCount(); ++row)
        any = any || tblMerge->item(row, 0)->checkState() == Qt::Checked;
    btnFill->setEnabled(any);
    if (any)
        btnFill->setDefault(true);
}

QHash<QString, QVariant> LookupDialog::chosenValues() const
{
    QHash<QString, QVariant> values;
    if (!m_mapping)
        return values;
    for (int row = 0; row < tblMerge->rowCount(); ++row) {
        const QString &column = filledColumns().at(row);
        const QVariant fetched = m_mapping->value(column);
        // The values come from the mapping, not the table text, and a tick counts only where a
        // value was fetched.
        if (tblMerge->item(row, 0)->checkState() == Qt::Checked && !isEmptyValue(fetched))
            values.insert(column, fetched);
    }
    return values;
}

SeriesLinks::Link LookupDialog::link() const
{
    if (!m_chosenRecord)
        return {};
    // The link holds the source's name, the show's id and URL, and today's date.
    return SeriesLinks::Link{m_source->name(), m_chosenRecord->id, m_chosenRecord->url, QDate::currentDate()};
}
