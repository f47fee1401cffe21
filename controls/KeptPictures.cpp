#include "controls/KeptPictures.h"

#include <list>
#include <unordered_map>

namespace KeptPictures {
namespace {

// Most recent first.
struct TRecency {
    std::list<TKeeper*> Order;
    std::unordered_map<TKeeper*, std::list<TKeeper*>::iterator> Where;
};

// Never destroyed: panels owned by the application object forget theirs
// as it goes, after every static of this file would have.
TRecency& Recency()
{
    static TRecency* recency = new TRecency;
    return *recency;
}

}  // namespace

void Touch(TKeeper* keeper)
{
    TRecency& r = Recency();
    const auto found = r.Where.find(keeper);
    if (found != r.Where.end()) {
        r.Order.splice(r.Order.begin(), r.Order, found->second);
        return;
    }
    r.Order.push_front(keeper);
    r.Where[keeper] = r.Order.begin();
    if (r.Order.size() <= KeptPictureCount) return;
    TKeeper* oldest = r.Order.back();
    r.Order.pop_back();
    r.Where.erase(oldest);
    oldest->LetPictureGo();
}

void Forget(TKeeper* keeper)
{
    TRecency& r = Recency();
    const auto found = r.Where.find(keeper);
    if (found == r.Where.end()) return;
    r.Order.erase(found->second);
    r.Where.erase(found);
}

std::size_t Count() { return Recency().Order.size(); }

}  // namespace KeptPictures
