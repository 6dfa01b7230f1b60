/*
 * Instantiates the keyword choice for fifteen enumerations, which compiles every member for each
 * of them here. An enumeration that lacks the nested Enum, the Names table or a fitting
 * ParseString therefore fails to build in this unit.
 */
#include "widgets/MValueEnum.h"

#include "core/MControlEnumerations.h"
#include "core/MEditorEnumerations.h"
#include "core/MLocaleNames.h"
#include "core/MStdIcon.h"
#include "core/MThreadPriority.h"

template class MValueEnum<MCheckBoxState>;
template class MValueEnum<MModalValue>;
template class MValueEnum<MCaptionType>;
template class MValueEnum<MControlType>;
template class MValueEnum<MThreadPriority>;
template class MValueEnum<MLocale::Country>;
template class MValueEnum<MLocale::Language>;
template class MValueEnum<MVerticalObjectLayout>;
template class MValueEnum<MHorizontalObjectLayout>;
template class MValueEnum<MStdColor>;
template class MValueEnum<MStdFont>;
template class MValueEnum<MStdCursor>;
template class MValueEnum<MStdBitmap>;
template class MValueEnum<MStdIcon>;
template class MValueEnum<MHarmonicDetectionMode>;
