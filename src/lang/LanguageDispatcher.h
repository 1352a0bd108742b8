#pragma once

#include <QObject>

// Holds the active interface language for every window: 1 Portuguese, 2 German, 3 English,
// 4 Spanish, 5 French, 6 Italian. Windows follow it through languageChanged().
class LanguageDispatcher : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int ActiveLanguage READ ActiveLanguage WRITE setActiveLanguage NOTIFY languageChanged)

public:
    static constexpr int Portuguese = 1;
    static constexpr int German = 2;
    static constexpr int English = 3;
    static constexpr int Spanish = 4;
    static constexpr int French = 5;
    static constexpr int Italian = 6;
    static constexpr int LanguageCount = 6;

    explicit LanguageDispatcher(QObject *parent = nullptr);

    int ActiveLanguage() const { return m_active; }

    // A value outside 1..6, or the language already active, is ignored.
    void setActiveLanguage(int language);

signals:
    void languageChanged(int language, int previousLanguage);

private:
    int m_active = Portuguese;
};
