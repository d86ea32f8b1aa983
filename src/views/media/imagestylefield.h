#pragma once

// The look every picture of the story shares: a field seeded once from the
// stored look when it first comes on screen, and "Use this look", which sends
// the trimmed text through the store. Later stored values never overwrite what
// the reader typed; the button compares the trimmed text with the stored one.

#include <QPointer>
#include <QWidget>

class EmberButton;
class InkField;
class StoryStore;

class ImageStyleField : public QWidget {
    Q_OBJECT
public:
    ImageStyleField(StoryStore& store, QString current, QWidget* parent = nullptr);
    void setCurrent(const QString& current);
    const QString& current() const { return m_current; }
    QString text() const;
    bool isLoaded() const { return m_loaded; }
    InkField* field() const { return m_field; }
    EmberButton* useButton() const { return m_use; }
    // Whether "Use this look" may be pressed for this text against that stored look.
    static bool canUse(const QString& text, const QString& current);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void send();

    StoryStore& m_store;
    QString m_current;
    bool m_loaded = false;
    InkField* m_field;
    EmberButton* m_use;
};
