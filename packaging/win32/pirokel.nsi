; The per-user installer of Pirokel. It needs no administrator: the program
; goes to the user's own programs folder, where it may write its settings file
; beside itself, and everything it registers lies in the user's part of the
; registry. Built by the Windows build with
;   makensis -DVERSION=x.y.z -DPROGRAM=pirokel.exe -DICON=pirokel.ico
;            -DLICENSE=LICENSE.txt -DPICTURE=page.bmp -DOUTFILE=setup.exe pirokel.nsi
; where LICENSE.txt holds each paragraph on one line, for the box to wrap,
; and page.bmp is the disc at 164 x 314 pixels for the welcome and finish pages.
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
; The stock Japanese text of the uninstall button is in half-width kana.
UninstallButtonText "アンインストール(&U)"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_WELCOMEFINISHPAGE_BITMAP "${PICTURE}"
!define MUI_UNWELCOMEFINISHPAGE_BITMAP "${PICTURE}"
!define MUI_FINISHPAGE_RUN "$INSTDIR\pirokel.exe"
; The stock Japanese texts name the program with its version and wrap or
; are cut in their places; these shorter ones fit.
!define MUI_WELCOMEPAGE_TITLE "Pirokel のセットアップ"
!define MUI_WELCOMEPAGE_TEXT "BMP 画像の減色ツール Pirokel ${VERSION} をインストールします。$\r$\n$\r$\n「次へ」をクリックして続けてください。"
!insertmacro MUI_PAGE_WELCOME
!define MUI_PAGE_HEADER_SUBTEXT "ライセンス条件をお読みください。"
!insertmacro MUI_PAGE_LICENSE "${LICENSE}"
!define MUI_PAGE_CUSTOMFUNCTION_SHOW WidenNextButton
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!define MUI_UNCONFIRMPAGE_TEXT_LOCATION "フォルダー:"
!define MUI_PAGE_CUSTOMFUNCTION_SHOW un.WidenNextButton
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

; The install and uninstall buttons read "インストール(I)" and
; "アンインストール(U)", longer than a button of the stock width holds: the
; button grows to the left by half its width (by all of it for the longer
; text), and the back button beside it moves left as far.
!macro WIDEN_NEXT_BUTTON PREFIX SHARE
Function ${PREFIX}WidenNextButton
  GetDlgItem $0 $HWNDPARENT 1
  Call ${PREFIX}ButtonPlace
  IntOp $7 $6 * ${SHARE}
  IntOp $7 $7 / 2
  IntOp $2 $2 - $7
  IntOp $6 $6 + $7
  System::Call "user32::SetWindowPos(p r0, p 0, i r2, i r3, i r6, i r8, i 0x14)"
  GetDlgItem $0 $HWNDPARENT 3
  Call ${PREFIX}ButtonPlace
  IntOp $2 $2 - $7
  System::Call "user32::SetWindowPos(p r0, p 0, i r2, i r3, i r6, i r8, i 0x14)"
FunctionEnd

; The place of control $0 in the installer's window: left $2, top $3,
; width $6, height $8.
Function ${PREFIX}ButtonPlace
  System::Call "*(i, i, i, i) p .r1"
  System::Call "user32::GetWindowRect(p r0, p r1)"
  System::Call "user32::MapWindowPoints(p 0, p $HWNDPARENT, p r1, i 2)"
  System::Call "*$1(i .r2, i .r3, i .r4, i .r5)"
  System::Free $1
  IntOp $6 $4 - $2
  IntOp $8 $5 - $3
FunctionEnd
!macroend
!insertmacro WIDEN_NEXT_BUTTON "" 1
!insertmacro WIDEN_NEXT_BUTTON "un." 2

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
