# Writes FILE.md5: the file's MD5 as 32 upper-case hexadecimal digits and a line feed, as the
# installer's md5 tool writes it.
file(MD5 "${FILE}" hash)
string(TOUPPER "${hash}" hash)
file(WRITE "${FILE}.md5" "${hash}\n")
