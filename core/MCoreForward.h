#pragma once

// Forward declarations of core's types, for headers that only name them (pointers, references,
// parameters, return types). A file that needs the complete type includes the type's own header.
class MBuffer;
class MEventBase;
class MEventProcessor;
class MEventTarget;
class MException;
class MLocale;
class MLock;
class MMutex;
class MObject;
class MSemaphore;
class MSpinLock;
class MString;
class MStringFormatter;
class MStringList;
class MSynchronizer;
class MThread;
class MTLS;
class MTranslator;
struct MChar;
struct MDate;
struct MDateTime;
struct MTime;
template <class T, int Kind>
class MList;
template <class T>
struct MRectT;
template <class T>
struct MVector2DT;
