/*
 * Lays out a title bar with a closing button over a single centred line, and paints its own
 * background; the only way out it offers is the callback given to the constructor.
 */
#include "account/playermemoryplaceholder.h"

#include "emberbutton.h"
#include "fonts.h"
#include "inklabel.h"
#include "theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

PlayerMemoryPlaceholder::PlayerMemoryPlaceholder(std::function<void()> done, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("placeholder.playerMemory"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 14, 14, 18);
    auto* bar = new QHBoxLayout;
    bar->addWidget(new InkLabel(QStringLiteral("Player memory"), Fonts::prose(20, Fonts::Weight::semibold), Ink::prose, this));
    bar->addStretch(1);
    auto* close = new EmberButton(QStringLiteral("Done"), {.tint = Ink::proseDim, .filled = false}, this);
    // The callback is moved into the connection, which owns it from here on; an empty one makes
    // the click do nothing.
    connect(close, &QAbstractButton::clicked, this, [done = std::move(done)] {
        if (done)
            done();
    });
    bar->addWidget(close);
    column->addLayout(bar);
    column->addStretch(1);
    auto* line = new InkLabel(QStringLiteral("Player memory opens here."), Fonts::ui(13), Ink::muted, this);
    line->setAlignment(Qt::AlignCenter);
    column->addWidget(line);
    // One part of the spare height above the line and two below put it about a third of the way
    // down.
    column->addStretch(2);
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void PlayerMemoryPlaceholder::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Ink::surface.resolve());
}
