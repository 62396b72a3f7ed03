// What a scheme of the QMP family derives from: BBMgr_QmpBase (or a family
// base on top of it) through TraitsScheme, so that the scheme inherits the
// 14-parameter constructor and states only its QmpTraits:
//
//     class BBMgr_X : public TraitsScheme<BBMgr_X, BBMgr_QmpBase> {
//     public:
//         using TraitsScheme::TraitsScheme;
//         static const QmpTraits& DefaultTraits();
#pragma once

#include "QmpPartition.h"
#include "TraitsScheme.h"

// The QMP model's defaults (16 slots, the QMP setting names, the QMP program
// range) with the scheme's file name and its reserve shortage text.
inline QmpTraits QmpSchemeTraits(const char* file, const char* shortageFmt) {
    QmpTraits r{};
    r.file = file;
    r.shortageFmt = shortageFmt;
    return r;
}
