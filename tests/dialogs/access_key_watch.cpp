// Every dialog this suite shows is looked at as it appears: a label whose
// text gives an access key ("&" before a character) must lead to a field,
// or Qt shows the "&" itself and the key goes nowhere. The watch runs
// beside every test of the program, so each face a test reaches is
// checked, on every tab page it has.
#include <QDialog>
#include <QEvent>
#include <QLabel>

#include <gtest/gtest.h>

#include "tests/support/qt_application.h"

namespace {

// An "&" that is not doubled, before a character.
bool showsAccessKey(const QString& text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&')
            continue;
        if (text[i + 1] != u'&')
            return true;
        ++i;
    }
    return false;
}

class AccessKeyWatch : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() != QEvent::Show)
            return false;
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (!dialog || !dialog->isWindow())
            return false;
        for (const QLabel* label : dialog->findChildren<QLabel*>())
            if (label->textFormat() != Qt::RichText && showsAccessKey(label->text()) &&
                !label->buddy())
                ADD_FAILURE() << dialog->windowTitle().toStdString() << ": the label \""
                              << label->text().toStdString() << "\" leads to no field";
        return false;
    }
};

class AccessKeyEnvironment : public testing::Environment {
public:
    void SetUp() override { TestApplication().installEventFilter(&watch_); }
    void TearDown() override { TestApplication().removeEventFilter(&watch_); }

private:
    AccessKeyWatch watch_;
};

[[maybe_unused]] testing::Environment* const kWatch =
    testing::AddGlobalTestEnvironment(new AccessKeyEnvironment);

} // namespace
