# Writes the data files of the sample distribution (help pages, help files, sample containers, the
# version file) below OUT, laid out as in the distribution. Run with: cmake -DOUT=<folder> -P GenerateData.cmake
# Contents come from SHA-512 chains over fixed seeds, so every build writes the same bytes.
cmake_minimum_required(VERSION 3.20)
if(NOT OUT)
  message(FATAL_ERROR "OUT (the output folder) is required")
endif()
file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}")

# Sixteen words per language; a hex digit of a hash picks one word.
set(words_en the key file volume disk password container cipher wipe archive data secure folder open drive encrypted)
set(words_de der Schluessel Datei Laufwerk Kennwort Container Verfahren sicher Archiv Daten Ordner oeffnen und mit wird verschluesselt)
set(words_fr le cle fichier volume disque mot passe conteneur chiffre effacer archive donnees dossier ouvrir lecteur securise)
set(words_ru klyuch fail tom disk parol konteiner shifr steret arkhiv dannye papka otkryt privod zashchita i na)
# Placeholders that occur neither in hex digits nor in the words, one per hex digit.
set(hex_digits 0 1 2 3 4 5 6 7 8 9 a b c d e f)
set(placeholders "!" "#" "$" "%" "&" "(" ")" "*" "+" "," "-" "/" ":" "=" "?" "@")

# qs_paragraph(out seed language): about 800 characters of words of the language, then a line end.
function(qs_paragraph out seed language)
  string(SHA512 text "${seed}")
  foreach(i RANGE 15)
    list(GET hex_digits ${i} digit)
    list(GET placeholders ${i} mark)
    string(REPLACE "${digit}" "${mark} " text "${text}")
  endforeach()
  foreach(i RANGE 15)
    list(GET placeholders ${i} mark)
    list(GET words_${language} ${i} word)
    string(REPLACE "${mark}" "${word}" text "${text}")
  endforeach()
  string(STRIP "${text}" text)
  set(${out} "${text}.\r\n" PARENT_SCOPE)
endfunction()

# qs_help_page(path language title paragraphs): one HTML page of the online help.
function(qs_help_page path language title paragraphs)
  set(page "<html>\r\n<head><meta charset=\"utf-8\"><title>${title}</title></head>\r\n<body>\r\n<h1>${title}</h1>\r\n")
  foreach(n RANGE 1 ${paragraphs})
    qs_paragraph(p "${path}:${n}" ${language})
    string(APPEND page "<p>${p}</p>\r\n")
  endforeach()
  string(APPEND page "</body>\r\n</html>\r\n")
  file(WRITE "${OUT}/${path}" "${page}")
endfunction()

# qs_text_file(path heading paragraphs): a plain text file.
function(qs_text_file path heading paragraphs)
  set(text "${heading}\r\n\r\n")
  foreach(n RANGE 1 ${paragraphs})
    qs_paragraph(p "${path}:${n}" en)
    string(APPEND text "${p}\r\n")
  endforeach()
  file(WRITE "${OUT}/${path}" "${text}")
endfunction()

# qs_data_file(path header kilobytes): a header line, then lines of 127 hex digits and a line feed
# (128 bytes each) up to the given size: stands in for binary help files and sample containers.
function(qs_data_file path header kilobytes)
  math(EXPR lines "${kilobytes} * 8 - 1")
  set(block "${header}")
  string(LENGTH "${block}" used)
  math(EXPR pad "127 - ${used}")
  if(pad GREATER 0)
    string(REPEAT "." ${pad} dots)
    string(APPEND block "${dots}")
  endif()
  string(APPEND block "\n")
  file(WRITE "${OUT}/${path}" "${block}")
  set(hash "${path}")
  set(block "")
  foreach(n RANGE 1 ${lines})
    string(SHA512 hash "${hash}")
    string(SUBSTRING "${hash}" 0 127 line)
    string(APPEND block "${line}\n")
    math(EXPR flush "${n} % 512")
    if(flush EQUAL 0)
      file(APPEND "${OUT}/${path}" "${block}")
      set(block "")
    endif()
  endforeach()
  file(APPEND "${OUT}/${path}" "${block}")
endfunction()

file(WRITE "${OUT}/qslock8.ver" "[Quellsafe]\r\nVersion=8.0.1\r\nBuild=801\r\n")

set(pf "Program Files")
qs_text_file("${pf}/Readme.txt" "Quellsafe 8.0 - Read me" 10)
qs_text_file("${pf}/History.txt" "Quellsafe - Version history" 24)
qs_data_file("${pf}/Quellsafe.chm" "ITSF Quellsafe help" 640)
qs_data_file("${pf}/QSWipe.chm" "ITSF QSWipe help" 192)
qs_data_file("${pf}/QSArchive/QSArchive.chm" "ITSF QSArchive help" 128)
qs_data_file("${pf}/Pagecloak/Pagecloak.hlp" "LN Page Cloak help" 96)
qs_data_file("${pf}/Samples/Demo.tqc" "QSCONTAINER sample container, password: demo" 1024)
qs_data_file("${pf}/Samples/Demo.qsa" "QSARCHIVE sample archive" 256)
qs_data_file("${pf}/Samples/Keys/Demo.kbb" "QSKEYBACKUP sample key backup" 4)

# The online help in four languages, one folder each.
set(titles_en "Quellsafe Help" "Containers" "Algorithms" "Keys and passwords" "Wiping files" "Encrypted archives"
    "Swap file encryption" "Volume encryption" "Troubleshooting")
set(titles_de "Quellsafe-Hilfe" "Container" "Algorithmen" "Schluessel und Kennwoerter" "Dateien loeschen"
    "Verschluesselte Archive" "Auslagerungsdatei" "Laufwerksverschluesselung" "Problembehandlung")
set(titles_fr "Aide de Quellsafe" "Conteneurs" "Algorithmes" "Cles et mots de passe" "Effacement"
    "Archives chiffrees" "Fichier d'echange" "Chiffrement de volume" "Depannage")
set(titles_ru "Spravka Quellsafe" "Konteinery" "Algoritmy" "Klyuchi i paroli" "Steranie" "Arkhivy"
    "Fail podkachki" "Shifrovanie tomov" "Neispravnosti")
set(pages index containers algorithms keys wipe archive swap volumes troubleshooting)
foreach(language en de fr ru)
  foreach(i RANGE 8)
    list(GET pages ${i} page)
    list(GET titles_${language} ${i} title)
    math(EXPR paragraphs "12 + (${i} * 7) % 17")
    qs_help_page("${pf}/Help/${language}/${page}.htm" ${language} "${title}" ${paragraphs})
  endforeach()
endforeach()

qs_data_file("Program files XP/QS_VE/QSVE.chm" "ITSF Quellsafe Volume Encryption help" 128)
