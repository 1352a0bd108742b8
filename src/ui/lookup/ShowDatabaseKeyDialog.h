#pragma once

#include <QDialog>

class LanguageDispatcher;
class QLabel;
class QLineEdit;
class QPushButton;
class UserError;

// Edit > show database key... (object name "TShowDatabaseKey"): the user's own TMDB API key,
// entered, changed or cleared, and stored in the settings file on Save. A key that is not one,
// or a file that cannot be written, is said in the dialog, which stays open.
class ShowDatabaseKeyDialog : public QDialog
{
    Q_OBJECT

public:
    ShowDatabaseKeyDialog(const QString &settingsPath, LanguageDispatcher *dispatcher, QWidget *parent = nullptr);

    // Stores the key in the box; closes the dialog when it could.
    void save();

private:
    // Shows why the key could not be read or stored, in the interface's language.
    void showProblem(const UserError &error);

    QString m_settingsPath;
    LanguageDispatcher *m_dispatcher;
    QLineEdit *edKey = nullptr;
    QLabel *lblProblem = nullptr;
};
