#include "studio/worldsuggestions.h"

WorldSuggestions::WorldSuggestions(WorldSuggestionsArgs args, QWidget* parent) : QWidget(parent), m_args(std::move(args))
{
    hide();
}

void WorldSuggestions::setOptions(const QStringList& options)
{
    m_options = options;
}

void WorldSuggestions::refresh() {}

bool WorldSuggestions::isWritten(const QString& option, const QString& text)
{
    return text.trimmed().compare(option, Qt::CaseInsensitive) == 0;
}
