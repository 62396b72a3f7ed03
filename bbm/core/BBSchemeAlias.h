// Registration-only aliases whose scheme lives in another registration:
// the alias builds whatever scheme is registered under the target number,
// so the alias file needs neither that scheme's header nor its class.
#pragma once

#include "BadBlockMgr.h"

namespace bbalias {

// Builds the scheme registered under targetId; null when there is none
// (Construct then ends the job with "Error constructing BadBlocking Scheme").
inline BadBlockMgr* ConstructRegistered(int targetId, BadBlockMgr::BB_SCHEME_PARAMS* p) {
    BadBlockMgr::BBQueryFn target = nullptr;
    BadBlockMgr* mgr = nullptr;
    if (BadBlockMgr::GetBBSchemeCallBack(targetId, &target))
        BadBlockMgr::BBSchemeContruct(target, p, &mgr);
    return mgr;
}

}  // namespace bbalias

// An alias registration: number id, its own display and file name, built as
// the registration targetId.
#define BB_SCHEME_ALIAS(id, name, fileName, targetId)                                      \
    namespace bbalias_##id {                                                               \
    static BadBlockMgr* Construct(BadBlockMgr::BB_SCHEME_PARAMS* p) {                      \
        return bbalias::ConstructRegistered(targetId, p);                                  \
    }                                                                                      \
    }                                                                                      \
    BB_SCHEME_REGISTER_CTOR(id, name, fileName, &bbalias_##id::Construct)
