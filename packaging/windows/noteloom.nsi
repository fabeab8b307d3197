; SPDX-License-Identifier: GPL-3.0-or-later
; The Windows installer, made by scripts/windows with makensis:
;   makensis -DVERSION=<x.y> -DSOURCE=<portable folder> -DFILES=<files.nsh> -DOUTFILE=<setup.exe> noteloom.nsi
; FILES defines the macro RemoveFiles: a Delete for every file of the folder and
; an RMDir for every folder in it, deepest first (scripts/windows writes it).
; Installs per machine into Program Files, adds a Start-menu entry and an entry
; under installed programs; the uninstaller removes exactly the files it put
; there. The user's settings (%APPDATA%\Noteloom) and recovery files are the
; user's and stay.
; A 64-bit installer: Noteloom is a 64-bit program, and a 32-bit one would need
; 32-bit support where Wine tests it.
Target amd64-unicode
SetCompressor /SOLID lzma

Name "Noteloom ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Noteloom"
RequestExecutionLevel admin
ShowInstDetails nevershow

!include "${FILES}"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Noteloom"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Function .onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Section "Noteloom"
  SetOutPath "$INSTDIR"
  File /r "${SOURCE}\*.*"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortCut "$SMPROGRAMS\Noteloom.lnk" "$INSTDIR\noteloom.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Noteloom"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Noteloom"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\noteloom.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  Delete "$SMPROGRAMS\Noteloom.lnk"
  ; File by file: the folder may have been chosen with other files in it.
  !insertmacro RemoveFiles
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
