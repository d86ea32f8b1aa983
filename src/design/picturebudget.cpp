/*
 * Keeps a running byte total and a least-recently-drawn list of pictures. hold() drops the old
 * picture, asks makeRoom() for space, then joins the list's end, where drawn() moves it again.
 * letGo() and the destructor leave through clear(), so list and total stay in step.
 */
#include "picturebudget.h"

PictureBudget::PictureBudget(qint64 limitBytes) : m_limit(limitBytes) {}

PictureBudget::~PictureBudget()
{
    // A picture may outlive the budget: unlisted, its clear() and drawn() no longer touch the
    // list.
    for (HeldPicture* picture : m_order)
        picture->m_listed = false;
}

PictureBudget& PictureBudget::shared()
{
    static PictureBudget budget;
    return budget;
}

void PictureBudget::setLimit(qint64 limitBytes)
{
    m_limit = limitBytes;
    makeRoom(0, nullptr);
}

bool PictureBudget::makeRoom(qint64 bytes, const HeldPicture* keep)
{
    if (m_used + bytes <= m_limit)
        return true;
    // Refused before the loop, so a picture larger than the limit pushes no others out.
    if (bytes > m_limit)
        return false;
    // Those that cannot go are passed over; letting one go takes it off the list.
    for (auto it = m_order.begin(); m_used + bytes > m_limit && it != m_order.end();) {
        // Stepped on first, as letGo() erases this picture's node and would invalidate the
        // iterator.
        HeldPicture* oldest = *it++;
        if (oldest != keep && !oldest->inSight())
            oldest->letGo();
    }
    return m_used + bytes <= m_limit;
}

HeldPicture::HeldPicture(QWidget* owner, PictureBudget& budget) : m_owner(owner), m_budget(budget)
{
}

HeldPicture::~HeldPicture()
{
    clear();
}

bool HeldPicture::hold(QImage image)
{
    // Old bytes go back first: with limit 100 and only 60 held here, 70 fits.
    clear();
    m_wasLetGo = false;
    if (image.isNull())
        return true;
    const qint64 bytes = image.sizeInBytes();
    if (!m_budget.makeRoom(bytes, this))
        return false;
    m_image = std::move(image);
    m_bytes = bytes;
    m_budget.m_used += bytes;
    m_budget.m_peak = std::max(m_budget.m_peak, m_budget.m_used);
    m_place = m_budget.m_order.insert(m_budget.m_order.end(), this);
    m_listed = true;
    return true;
}

void HeldPicture::clear()
{
    if (m_listed) {
        m_budget.m_order.erase(m_place);
        m_budget.m_used -= m_bytes;
        m_listed = false;
    }
    m_bytes = 0;
    m_image = QImage();
}

void HeldPicture::drawn()
{
    // Splicing relinks the node, so m_place stays valid.
    if (m_listed)
        m_budget.m_order.splice(m_budget.m_order.end(), m_budget.m_order, m_place);
}

bool HeldPicture::inSight() const
{
    return m_owner && m_owner->isVisible() && !m_owner->visibleRegion().isEmpty();
}

void HeldPicture::letGo()
{
    clear();
    m_wasLetGo = true;
    if (m_owner)
        m_owner->update();
}
