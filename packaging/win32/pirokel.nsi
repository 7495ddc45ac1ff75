; The per-user installer of Pirokel. It needs no administrator: the program
; goes to the user's own programs folder, where it may write its settings file
; beside itself, and everything it registers lies in the user's part of the
; registry. Built by the Windows build with
;   makensis -DVERSION=x.y.z -DPROGRAM=pirokel.exe -DICON=pirokel.ico
;            -DLICENSE=LICENSE.txt -DOUTFILE=setup.exe pirokel.nsi
; /S installs and uninstalls without a window; /D=folder installs elsewhere.

Unicode true
ManifestDPIAware true

!include "MUI2.nsh"
!include "FileFunc.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Pirokel"
!define PUBLISHER "Pirokel 開発チーム"

Name "Pirokel ${VERSION}"
OutFile "${OUTFILE}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\Pirokel"
SetCompressor /SOLID lzma
BrandingText "Pirokel ${VERSION}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_FINISHPAGE_RUN "$INSTDIR\pirokel.exe"
!insertmacro MUI_PAGE_LICENSE "${LICENSE}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Japanese"

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_JAPANESE} "ProductName" "Pirokel"
VIAddVersionKey /LANG=${LANG_JAPANESE} "FileDescription" "Pirokel セットアップ"
VIAddVersionKey /LANG=${LANG_JAPANESE} "FileVersion" "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_JAPANESE} "ProductVersion" "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_JAPANESE} "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_JAPANESE} "LegalCopyright" "(C) ${PUBLISHER}"

Section
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  File "/oname=pirokel.exe" "${PROGRAM}"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; Both shortcuts start the program in its own folder. Explorer's Send To
  ; menu hands the selected files to it as arguments: a command-line run that
  ; converts them and ends.
  CreateShortcut "$SMPROGRAMS\Pirokel.lnk" "$INSTDIR\pirokel.exe" "" "$INSTDIR\pirokel.exe" 0 SW_SHOWNORMAL "" "BMP 画像の減色"
  CreateShortcut "$SENDTO\Pirokel.lnk" "$INSTDIR\pirokel.exe" "" "$INSTDIR\pirokel.exe" 0 SW_SHOWNORMAL "" "BMP 画像の減色"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Pirokel"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\pirokel.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; What the installer put there and the settings file the program wrote beside
; itself; anything else in the folder stays, and so does the folder then.
Section "Uninstall"
  SetShellVarContext current
  Delete "$INSTDIR\pirokel.exe"
  Delete "$INSTDIR\pirokel.ini"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\Pirokel.lnk"
  Delete "$SENDTO\Pirokel.lnk"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
