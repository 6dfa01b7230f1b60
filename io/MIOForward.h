#pragma once

// Forward declarations of io's types, for headers that only name them (pointers, references,
// parameters, return types). A file that needs the complete type includes the type's own header.
class MAttribute;
class MBZIPStream;
class MDLL;
class MFile;
class MFileFilter;
class MFileStream;
class MHTTPStream;
class MMemoryStream;
class MModule;
class MResourceLibrary;
class MSocketStream;
class MStdFileStream;
class MStream;
class MStreamReader;
class MStreamTextReader;
class MStreamTextWriter;
class MStreamWriter;
class MTCPClient;
class MWordParser;
class MXmlItem;
class MZLibStream;
